#pragma once
// The menu entry "开始记录…" / "停止记录" of the register table, and where the
// recording shows: the entry's caption, the trend window's status line and
// the lamp's tooltip.
#include <string>

#include "control/recording.h"

struct Host;
class QObject;
class QtWindow;

// Binds the entry: it asks for a file with the standard save dialog and
// starts recording to it, or stops the recording that is going on. The
// binding lasts as long as `bindings`.
void BindRecordAction(QtWindow& window, Host& host, Recording& recording, QObject& bindings);

// Starts recording to `path` (split: to files named after it), as the entry
// does once the dialog has given them; the reason in plain words when it
// could not, or "".
std::string RecordTo(QtWindow& window, Host& host, Recording& recording, const std::string& path,
                     SplitBy split = SplitBy::None);

// Puts the recording's state on the entry and the trend window.
void ShowRecording(QtWindow& window, const Recording& recording);
