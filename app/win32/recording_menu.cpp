/*
 * Drives the record menu entry: a command either stops the running recording or asks for a file
 * and starts one, and each path ends by putting the recording's status on the trend window. The
 * proposed file name comes from the local time now, and the file type picked in the dialog selects
 * how the recording is split. RecordTo is the shared start step; it returns a plain-words reason
 * on refusal, which OnRecordCommand shows in a warning box.
 */
#include "app/win32/recording_menu.h"

#include <chrono>

#include "app/output_files/system_output_files.h"
#include "app/local_clock/local_clock.h"
#include "app/win32/save_dialog.h"
#include "app/win32/trend_window.h"
#include "app/win32/wide_text.h"
#include "control/file_names.h"
#include "control/shown_recording.h"
#include "messages/messages.h"

void OnRecordCommand(HWND owner, Host& host, TrendWindow& trend, Recording& recording) {
    if (IsRecording(recording)) {
        StopShownRecording(host, recording);
        ShowRecording(trend, recording);
        return;
    }
    // An existing recording of this meter is appended to, so no question about overwriting it.
    // The split is chosen as the file type.
    int type = 0;
    const std::wstring name = Widen(RecordingFileName(LocalTimeOf(std::chrono::system_clock::now())));
    const std::wstring extension = Widen(kRecordingFileExtension);
    const std::wstring path = AskForSaveFile(owner,
                                             {Widen(Say(Message::StartRecordingTitle)).c_str(), name.c_str(),
                                              extension.c_str(), Widen(SplitChoices()).c_str(), false},
                                             &type);
    if (path.empty()) return;
    const std::string reason = RecordTo(host, trend, recording, Narrow(path), SplitOfChoice(type));
    if (!reason.empty())
        MessageBoxW(owner, Widen(reason).c_str(), Widen(Say(Message::StartRecordingTitle)).c_str(),
                    MB_OK | MB_ICONWARNING);
}

std::string RecordTo(Host& host, TrendWindow& trend, Recording& recording, const std::string& path, SplitBy split) {
    std::string reason = StartShownRecording(host, recording, SystemOutputFiles(), path, split,
                                             LocalTimeOf(std::chrono::system_clock::now()));
    ShowRecording(trend, recording);
    return reason;
}

void ShowRecording(TrendWindow& trend, const Recording& recording) {
    trend.ShowRecordingStatus(RecordingStatus(recording));
}
