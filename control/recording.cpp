/*
 * Keeps one CSV file of a Recording open and appends a line for each decoded reply, moving to
 * another file when a split recording's time slot changes. StartRecording closes any earlier file,
 * opens the slot for `now` and resets the counters. RecordReply works out the slot for each reply,
 * reopens the file when the slot changes, appends the line, then counts it and feeds the run
 * summer. Open and write failures go through StopRecording and keep stopReason for
 * RecordingStatus. A Recording is recording exactly while its path is nonempty.
 */
#include "control/recording.h"

#include "messages/messages.h"
#include "link/number_texts.h"

namespace {

// The reason is stored first because StopRecording clears only the output and the path, so the
// reason survives for RecordingStatus.
void StopWithReason(Recording& recording, std::string reason) {
    recording.stopReason = std::move(reason);
    StopRecording(recording);
}

// Opens `path` for the recording, with the byte order mark and `header` when
// new or empty; "" once open, otherwise why not.
std::string OpenFile(Recording& recording, const std::string& path, const std::string& header) {
    // On the disk at the end: a sync a reply would hold the window up for
    // milliseconds; the lines are with the system as soon as written, which
    // a crash of the program does not lose.
    OpenedOutput opened = OpenCsvOutput(*recording.files, path, Durability::AtClose, header);
    // Only an opened output gets past this switch; both refusals return without touching the
    // recording's path or output.
    switch (opened.opening) {
        case OutputOpening::HoldsOther:
            return Say(Message::RecordingRefused, {{"path", path}});
        case OutputOpening::CannotOpen:
            return Say(Message::RecordingCannotOpen, {{"path", path}});
        case OutputOpening::Opened:
            break;
    }
    // A file that opened but has already failed is refused too, so recording.path is set only for
    // a usable output.
    if (opened.output->Failed()) return Say(Message::RecordingCannotWrite, {{"path", path}});
    recording.output = std::move(opened.output);
    recording.path = path;
    return {};
}

std::string LinesText(std::int64_t lines) { return SayCount(Message::LineCountOne, Message::LineCountMany, lines); }

// Why the line after `lines` was not written, with what to do.
std::string StopReasonOf(OutputFault fault, const std::string& path, std::int64_t lines) {
    // `lines` is the count written before the failure, so 41 means the 42nd line was not written.
    const Message message = fault == OutputFault::Removed    ? Message::RecordingFileRemoved
                            : fault == OutputFault::Replaced ? Message::RecordingFileReplaced
                                                             : Message::RecordingWriteFailed;
    return Say(message, {{"path", path}, {"lines", LinesText(lines)}});
}

}  // namespace

bool IsRecording(const Recording& recording) { return !recording.path.empty(); }

SplitBy SplitOfChoice(int choice) {
    switch (choice) {
        case 1:
            return SplitBy::Day;
        case 2:
            return SplitBy::Hour;
        default:
            return SplitBy::None;
    }
}

std::string SplitChoices() { return Say(Message::RecordingSplitChoices); }

std::string SlotPath(const std::string& path, SplitBy split, const LocalTime& t) {
    if (split == SplitBy::None) return path;
    // For 13 December 2026 at hour 22, a day split makes "_20261213" and an hour split makes
    // "_20261213_22".
    std::string slot = "_" + DecimalText(t.year) + TwoDigitText(t.month) + TwoDigitText(t.day);
    if (split == SplitBy::Hour) slot += "_" + TwoDigitText(t.hour);
    // Before the extension of the file's own name, not a dot in a folder's name.
    const size_t nameStart = path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1;
    const size_t dot = path.rfind('.');
    // With no dot, a dot only in a folder, or a name whose last dot is its first character, the
    // slot goes at the end: "logs.v2/run" becomes "logs.v2/run_20261213".
    const size_t at = dot == std::string::npos || dot < nameStart || dot == nameStart ? path.size() : dot;
    return path.substr(0, at) + slot + path.substr(at);
}

std::string StartRecording(Recording& recording, OutputFiles& files, const std::string& path, const std::string& header,
                           SplitBy split, const LocalTime& now) {
    // Closing first means a restart never leaves the earlier file open, and a failed open leaves
    // the recording stopped.
    StopRecording(recording);
    recording.stopReason.clear();
    recording.files = &files;
    std::string reason = OpenFile(recording, SlotPath(path, split, now), header);
    if (!reason.empty()) return reason;
    // These are set only after the open succeeds, so a refused start leaves IsRecording false.
    recording.basePath = path;
    recording.split = split;
    recording.header = header;
    recording.lines = 0;
    recording.lastLineAt.reset();
    recording.run = RunSummer();
    return {};
}

void RecordReply(Recording& recording, const LocalTime& time, const DecodedReply& reply) {
    if (!IsRecording(recording)) return;
    // Unsplit, the slot always equals the path already open, so only a split recording crossing
    // midnight or the hour reopens.
    const std::string slot = SlotPath(recording.basePath, recording.split, time);
    if (slot != recording.path) {
        StopRecording(recording);
        // A refused slot file ends the recording here; StopRecording has already cleared the path.
        if (std::string reason = OpenFile(recording, slot, recording.header); !reason.empty()) {
            recording.stopReason = std::move(reason);
            return;
        }
    }
    // The counters and the run change only after a whole line has been appended.
    if (!recording.output->Append(CsvLine(time, reply))) {
        StopWithReason(recording, StopReasonOf(recording.output->Fault().fault, recording.path, recording.lines));
        return;
    }
    recording.lines += 1;
    recording.lastLineAt = time;
    recording.run.Add(RunReadingOf(time, reply));
}

void StopRecording(Recording& recording) {
    recording.output.reset();
    recording.path.clear();
}

std::string RecordingNote(const Recording& recording) {
    if (!IsRecording(recording)) return {};
    return Say(Message::RecordingNote, {{"path", recording.path}, {"lines", LinesText(recording.lines)}});
}

std::string RecordingStatus(const Recording& recording) {
    if (IsRecording(recording)) {
        const std::string lines = LinesText(recording.lines);
        // With no line written yet, the status has no last time and no run summary.
        if (!recording.lastLineAt) return Say(Message::RecordingActive, {{"path", recording.path}, {"lines", lines}});
        // The run so far follows on the same line, which both trend windows show whole.
        return Say(Message::RecordingActiveLast,
                   {{"path", recording.path}, {"lines", lines}, {"time", IsoTimeText(*recording.lastLineAt)}}) +
               " " + RecordingSummaryLine(recording);
    }
    if (!recording.stopReason.empty()) return Say(Message::RecordingStopped, {{"reason", recording.stopReason}});
    return Say(Message::NotRecording);
}

std::string RecordingSummaryLine(const Recording& recording) {
    if (!IsRecording(recording) || recording.lines == 0) return {};
    return RunSummaryLine(recording.run.Summary());
}

std::string RecordActionCaption(const Recording& recording) {
    return IsRecording(recording) ? "停止记录" : "开始记录…";
}
