/*
 * Wraps each recording call so that it also refreshes the note on the lamp's tooltip; starting and
 * stopping also redraw the lamp, while recording a reply only updates the note.
 */
#include "control/shown_recording.h"

#include "control/connection.h"
#include "control/reading_csv.h"

namespace {

// The lamp's tooltip says it from its next state on.
void NoteRecording(Host& host, const Recording& recording) { host.program.recordingNote = RecordingNote(recording); }

}  // namespace

std::string StartShownRecording(Host& host, Recording& recording, OutputFiles& files, const std::string& path,
                                SplitBy split, const LocalTime& now) {
    std::string reason = StartRecording(recording, files, path, CsvHeader(host.program.registerMap), split, now);
    // The note is refreshed whether or not the start succeeded, so the tooltip follows the
    // recording's actual state.
    NoteRecording(host, recording);
    ShowLampState(host);
    return reason;
}

void StopShownRecording(Host& host, Recording& recording) {
    StopRecording(recording);
    NoteRecording(host, recording);
    ShowLampState(host);
}

void RecordShownReply(Host& host, Recording& recording, const LocalTime& time, const DecodedReply& reply) {
    // A reply shown while not recording writes nothing and leaves the note untouched.
    if (!IsRecording(recording)) return;
    RecordReply(recording, time, reply);
    NoteRecording(host, recording);
}
