#include "app/win32/recording_menu.h"

#include "app/win32/save_dialog.h"
#include "app/win32/trend_window.h"
#include "app/win32/wide_text.h"
#include "control/connection.h"
#include "control/host.h"
#include "control/reading_csv.h"
#include "control/recording.h"
#include "link/messages.h"

void OnRecordCommand(HWND owner, Host& host, TrendWindow& trend, Recording& recording) {
    if (IsRecording(recording)) {
        StopRecording(recording);
        ShowRecording(host, trend, recording);
        ShowLampState(host);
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
