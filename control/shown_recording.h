#pragma once
// Recording the replies the window shows: the file's header from the register
// map in use, and the note on the lamp's tooltip that says it records. Both
// front-ends record through these and only show the result.
#include <string>

#include "control/host.h"
#include "control/recording.h"

// Starts recording to `path` (UTF-8), opened in `files`; "" or the reason in
// plain words why not. Split, the file is named after `path` and the slot of `now`.
std::string StartShownRecording(Host& host, Recording& recording, OutputFiles& files, const std::string& path,
                                SplitBy split = SplitBy::None, const LocalTime& now = {});
void StopShownRecording(Host& host, Recording& recording);
// One line for a reply shown at `time`, when recording.
void RecordShownReply(Host& host, Recording& recording, const LocalTime& time, const DecodedReply& reply);
