#include "app/win32/recording_menu.h"

#include "app/win32/save_dialog.h"
#include "app/win32/trend_window.h"
#include "app/win32/wide_text.h"
#include "control/shown_recording.h"
#include "link/messages.h"

void OnRecordCommand(HWND owner, Host& host, TrendWindow& trend, Recording& recording) {
    if (IsRecording(recording)) {
        StopShownRecording(host, recording);
        ShowRecording(trend, recording);
        return;
    }
    // An existing recording of this meter is appended to, so no question about overwriting it.
    const std::wstring path = AskForSaveFile(owner, {Widen(Say(Message::StartRecordingTitle)).c_str(), L"qavn_", L"csv",
                                                     Widen(Say(Message::CsvFileFilter)).c_str(), false});
    if (path.empty()) return;
    const std::string reason = RecordTo(host, trend, recording, Narrow(path));
    if (!reason.empty())
        MessageBoxW(owner, Widen(reason).c_str(), Widen(Say(Message::StartRecordingTitle)).c_str(),
                    MB_OK | MB_ICONWARNING);
}

std::string RecordTo(Host& host, TrendWindow& trend, Recording& recording, const std::string& path) {
    std::string reason = StartShownRecording(host, recording, path);
    ShowRecording(trend, recording);
    return reason;
}

void ShowRecording(TrendWindow& trend, const Recording& recording) {
    trend.ShowRecordingStatus(RecordingStatus(recording));
}
