#include "control/recording.h"

#include <filesystem>
#include <system_error>

#include "messages/messages.h"
#include "link/number_texts.h"

namespace {

// Paths are UTF-8 text here; Windows reads a narrow file name in its own code
// page, so the name goes to the system through a path that knows the difference.
std::filesystem::path FileNamed(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// What the file holds already, as far as the header goes. A device or a pipe
// (not a regular file) holds nothing to keep.
std::string ExistingStart(const std::string& path, size_t length) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(FileNamed(path), error)) return {};
    std::ifstream in(FileNamed(path), std::ios::binary);
    std::string start(length, '\0');
    in.read(start.data(), static_cast<std::streamsize>(length));
    start.resize(static_cast<size_t>(in.gcount()));
    return start;
}

// One write of the whole text, then a flush: a line lands whole or fails.
bool WriteWhole(std::ofstream& file, const std::string& text) {
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.flush();
    return file.good();
}

void StopWithReason(Recording& recording, std::string reason) {
    recording.stopReason = std::move(reason);
    StopRecording(recording);
}

// Opens `path` for the recording, with the byte order mark and `header` when
// new or empty; "" once open, otherwise why not.
std::string OpenFile(Recording& recording, const std::string& path, const std::string& header) {
    const std::string existing = ExistingStart(path, NewOutputStart(header).size());
    const OutputStart start = StartOfOutput(existing, header);
    if (start == OutputStart::Refuse) {
        return Say(Message::RecordingRefused, {{"path", path}});
    }
    recording.file.open(FileNamed(path), std::ios::binary | std::ios::app);
    if (!recording.file.is_open()) {
        recording.file.clear();
        return Say(Message::RecordingCannotOpen, {{"path", path}});
    }
    if (start == OutputStart::WriteHeader && !WriteWhole(recording.file, NewOutputStart(header))) {
        recording.file.close();
        recording.file.clear();
        return Say(Message::RecordingCannotWrite, {{"path", path}});
    }
    recording.path = path;
    return {};
}

std::string LinesText(std::int64_t lines) { return SayCount(Message::LineCountOne, Message::LineCountMany, lines); }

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
    std::string slot = "_" + DecimalText(t.year) + TwoDigitText(t.month) + TwoDigitText(t.day);
    if (split == SplitBy::Hour) slot += "_" + TwoDigitText(t.hour);
    // Before the extension of the file's own name, not a dot in a folder's name.
    const size_t nameStart = path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1;
    const size_t dot = path.rfind('.');
    const size_t at = dot == std::string::npos || dot < nameStart || dot == nameStart ? path.size() : dot;
    return path.substr(0, at) + slot + path.substr(at);
}

std::string StartRecording(Recording& recording, const std::string& path, const std::string& header, SplitBy split,
                           const LocalTime& now) {
    StopRecording(recording);
    recording.stopReason.clear();
    std::string reason = OpenFile(recording, SlotPath(path, split, now), header);
    if (!reason.empty()) return reason;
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
    const std::string slot = SlotPath(recording.basePath, recording.split, time);
    if (slot != recording.path) {
        recording.file.close();
        recording.file.clear();
        recording.path.clear();
        if (std::string reason = OpenFile(recording, slot, recording.header); !reason.empty()) {
            recording.stopReason = std::move(reason);
            return;
        }
    }
    // Writing to a file removed from its folder would succeed and keep nothing.
    std::error_code error;
    if (!std::filesystem::exists(FileNamed(recording.path), error)) {
        StopWithReason(recording, Say(Message::RecordingFileRemoved,
                                      {{"path", recording.path}, {"lines", LinesText(recording.lines)}}));
        return;
    }
    const std::filesystem::path file = FileNamed(recording.path);
    const std::uintmax_t whole = std::filesystem::file_size(file, error);
    if (!WriteWhole(recording.file, CsvLine(time, reply))) {
        StopWithReason(recording, Say(Message::RecordingWriteFailed,
                                      {{"path", recording.path}, {"lines", LinesText(recording.lines)}}));
        // Closed first, so that nothing left in the stream lands after the cut:
        // the file ends with its last whole line.
        if (!error) std::filesystem::resize_file(file, whole, error);
        return;
    }
    recording.lines += 1;
    recording.lastLineAt = time;
    recording.run.Add(RunReadingOf(time, reply));
}

void StopRecording(Recording& recording) {
    if (recording.file.is_open()) recording.file.close();
    recording.file.clear();
    recording.path.clear();
}

std::string RecordingNote(const Recording& recording) {
    if (!IsRecording(recording)) return {};
    return Say(Message::RecordingNote, {{"path", recording.path}, {"lines", LinesText(recording.lines)}});
}

std::string RecordingStatus(const Recording& recording) {
    if (IsRecording(recording)) {
        const std::string lines = LinesText(recording.lines);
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
