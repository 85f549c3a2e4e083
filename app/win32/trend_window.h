#pragma once
// The second top-level window, "趋势与记录": the trend chart of the numeric
// registers with a tick for each, the time span and pause, the traffic list,
// and the recording's status line. It is fed the decoded replies and the
// frames of the line and sends nothing of its own. Closing it hides it; its
// owner's destruction ends it.
#include <windows.h>
#include <commctrl.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/win32/trend_chart.h"
#include "control/chart_geometry.h"
#include "control/trend_model.h"
#include "registers/reply_decoding.h"

// The window's controls, as the tests and the layout address them.
enum class TrendControl {
    Tabs,
    SpanLabel,
    Span,
    Pause,
    Readout,
    Chart,
    TicksLabel,
    Ticks,
    TrafficLabel,
    Copy,
    Save,
    Traffic,
    RecordingStatus,
    Count
};

class TrendWindow {
public:
    TrendWindow();
    ~TrendWindow();
    TrendWindow(const TrendWindow&) = delete;
    TrendWindow& operator=(const TrendWindow&) = delete;

    // Creates the window, hidden, owned by `owner`. Data fed before it exists is kept.
    void Create(HWND owner);
    HWND Handle() const { return window_; }
    HWND Control(TrendControl which) const { return controls_[static_cast<size_t>(which)]; }

    // Times are wall-clock times since the epoch; shown in local time.
    void AddReply(double seconds, const DecodedReply& reply);
    void AddSent(std::int64_t milliseconds, std::span<const std::uint8_t> bytes);
    void AddReceived(std::int64_t milliseconds, std::span<const std::uint8_t> bytes, ReplyVerdict verdict);
    // The last request sent got no reply in time.
    void MarkUnanswered();

    void ShowTrend();
    void ShowTraffic();
    // The recording's file, lines and last time, or why it stopped, as the core words it.
    void ShowRecordingStatus(std::string_view text);
    // Whether an edit holds auto-refresh, as the core says with the lamp's state.
    void ShowRefreshHeld(bool held);

    // The chart as it is painted at the present size, and how many lines the last paint drew.
    Chart CurrentChart() const;
    int LinesPainted() const { return pane_.linesPainted; }
    const TrafficLog& Traffic() const { return model_.traffic; }

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    void BuildControls();
    void SetDpi(UINT dpi);
    void MakeSwatches();
    void LayOut();
    void ShowTab(int index);
    void ListNewTicks(const std::vector<NewTick>& ticks);
    void OnNotify(NMHDR& header, LRESULT& result);
    void OnCommand(WPARAM wParam);
    void OnTickChanged(int row);
    void OnPauseClicked();
    void OnSaveTraffic();
    void TrafficChanged();
    void ShowStatus();

    TrendModel model_;
    TrendChartPane pane_;
    std::vector<NewTick> unlisted_;  // ticks of replies that came before the window existed
    std::wstring cellBuffer_;

    HWND window_ = nullptr;
    std::array<HWND, static_cast<size_t>(TrendControl::Count)> controls_{};
    HFONT font_ = nullptr;
    HIMAGELIST swatches_ = nullptr;
    bool fillingTicks_ = false;  // ticks set by the program, not the user
    UINT dpi_ = 96;
};
