#pragma once
// The menu entry "开始记录…" / "停止记录" of the register table, and where the
// recording shows: the entry's caption (read when the menu opens), the trend
// window's status line and the note of the lamp's tooltip.
#include <windows.h>

#include <string>

#include "control/recording.h"

struct Host;
class TrendWindow;

// Stops the recording that is going on, or asks for a file with the standard
// save dialog and starts recording to it; a refusal is said in a message box.
void OnRecordCommand(HWND owner, Host& host, TrendWindow& trend, Recording& recording);

// Starts recording to `path` (UTF-8; split: to files named after it), as the
// entry does once the dialog has given them; the reason in plain words when
// it could not, or "".
std::string RecordTo(Host& host, TrendWindow& trend, Recording& recording, const std::string& path,
                     SplitBy split = SplitBy::None);

// Puts the recording's state on the trend window.
void ShowRecording(TrendWindow& trend, const Recording& recording);
