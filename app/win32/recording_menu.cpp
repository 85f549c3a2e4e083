#include "app/win32/recording_menu.h"

#include "app/win32/save_dialog.h"
#include "app/win32/trend_window.h"
#include "app/win32/wide_text.h"
#include "control/connection.h"
#include "control/host.h"
#include "control/reading_csv.h"
#include "control/recording.h"

void OnRecordCommand(HWND owner, Host& host, TrendWindow& trend, Recording& recording) {
    if (IsRecording(recording)) {
        StopRecording(recording);
        ShowRecording(host, trend, recording);
        ShowLampState(host);
        return;
    }
    // An existing recording of this meter is appended to, so no question about overwriting it.
    const std::wstring path = AskForSaveFile(owner, {L"开始记录", L"qavn_", L"csv", L"CSV 文件 (*.csv)", false});
    if (path.empty()) return;
    const std::string reason = RecordTo(host, trend, recording, Narrow(path));
    if (!reason.empty()) MessageBoxW(owner, Widen(reason).c_str(), L"开始记录", MB_OK | MB_ICONWARNING);
}

std::string RecordTo(Host& host, TrendWindow& trend, Recording& recording, const std::string& path) {
    const LinkState& link = host.link;
    const std::string reason =
        StartRecording(recording, path, CsvHeader({link.unitTable, link.decimalsTable, link.remarkTable}));
    ShowRecording(host, trend, recording);
    ShowLampState(host);
    return reason;
}

void ShowRecording(Host& host, TrendWindow& trend, const Recording& recording) {
    host.link.recordingNote = RecordingNote(recording);
    trend.ShowRecordingStatus(RecordingStatus(recording));
}
