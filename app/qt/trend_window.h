#pragma once
// The second window, "趋势与记录": the trend chart of the numeric registers
// with a tick for each, and the traffic list. It is fed the decoded replies
// and the frames of the line, and sends nothing of its own. Closing it hides
// it; it lives as long as the main window that owns it.
#include <QWidget>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "control/chart_geometry.h"
#include "control/trend_model.h"
#include "registers/reply_decoding.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QTabWidget;
class QTreeView;
class TrafficRows;
class TrendChart;

class TrendWindow : public QWidget {
    Q_OBJECT
public:
    explicit TrendWindow(QWidget* owner);

    // Times are wall-clock times since the epoch, as
    // QDateTime::currentMSecsSinceEpoch() gives them; shown in local time.
    void AddReply(double seconds, const DecodedReply& reply);
    void AddSent(std::int64_t milliseconds, std::span<const std::uint8_t> bytes);
    void AddReceived(std::int64_t milliseconds, std::span<const std::uint8_t> bytes, ReplyVerdict verdict);
    // The last request sent got no reply in time.
    void MarkUnanswered();

    void ShowTrend();
    void ShowTraffic();

    // The recording's file, lines and last time, or why it stopped, as the core words it.
    void ShowRecordingStatus(const QString& text);
    // Whether an edit holds auto-refresh, as the core says with the lamp's state.
    void ShowRefreshHeld(bool held);

    // The chart as it is painted at the present size.
    Chart CurrentChart() const;

    // Writes the traffic list as text; the error in plain words, or "" on success.
    QString SaveTraffic(const QString& path) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ListNewTicks(const std::vector<NewTick>& ticks);
    void OnTickChanged(QListWidgetItem* item);
    void OnSpanChosen(int index);
    void OnPauseToggled(bool paused);
    void OnCopyTraffic();
    void OnSaveTraffic();
    void ShowTab(int index);
    bool TrafficFollowsNewFrames() const;
    void ShowStatus();

    TrendModel model_;

    QTabWidget* tabs_ = nullptr;
    TrendChart* chart_ = nullptr;
    QListWidget* ticks_ = nullptr;
    QLabel* readout_ = nullptr;
    QLabel* recordingStatus_ = nullptr;
    TrafficRows* traffic_ = nullptr;
    QTreeView* trafficList_ = nullptr;
};
