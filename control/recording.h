#pragma once
// Recording the replies shown to a CSV file, in the reader's format, so that
// the same tools read both. One line per reply, appended whole (AppendedOutput)
// and with the system at once, so that whatever ends the program leaves only
// whole lines behind; on the disk when the file is closed. A write that fails
// stops the recording and keeps the reason in plain words.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "control/appended_output.h"
#include "control/reading_csv.h"
#include "control/run_summary.h"

// Files by time slot: a long run as one file a day (or an hour) that a
// spreadsheet opens, each with its header, switching at local midnight (or
// the hour).
enum class SplitBy { None, Hour, Day };

// The file a reading taken at `time` goes to: "run.csv" split by day is
// "run_20261213.csv", by hour "run_20261213_22.csv"; unsplit, `path` itself.
std::string SlotPath(const std::string& path, SplitBy split, const LocalTime& time);
// The save dialogs offer the split as their file types, in this order, one
// filter a line: one file, a file a day, a file an hour.
std::string SplitChoices();
// The split of the file type chosen, counted from 0 in SplitChoices' order.
SplitBy SplitOfChoice(int choice);

struct Recording {
    std::string path;      // the file being written; "" when not recording
    std::string basePath;  // the name asked for, which a split recording's files are named after
    SplitBy split = SplitBy::None;
    std::string header;
    OutputFiles* files = nullptr;            // where its files are opened
    std::unique_ptr<AppendedOutput> output;  // the open file while recording
    std::int64_t lines = 0;                  // readings written since it started
    std::optional<LocalTime> lastLineAt;     // the time of the last of them
    std::string stopReason;                  // why it stopped by itself; "" when it did not
    RunSummer run;                           // the readings written, summed up
};

bool IsRecording(const Recording& recording);

// Starts recording to `path`, opened in `files`: a new or empty file gets the byte order mark
// and `header` (CsvHeader of the register map); a file that starts with the
// same header is appended to; anything else is left alone. Returns "" once
// recording, or why not in plain words with what to do.
// Split, the file is the slot of `now`'s and the checks apply to it.
std::string StartRecording(Recording& recording, OutputFiles& files, const std::string& path, const std::string& header,
                           SplitBy split = SplitBy::None, const LocalTime& now = {});

// Appends the reply's line while recording; nothing otherwise. A failed write,
// or the file gone from its folder or replaced by another, stops the
// recording with stopReason set; the file keeps its whole lines.
// Split, a reply of a new slot first moves the recording to that slot's file
// (which the same rules apply to: a file of another kind stops it).
void RecordReply(Recording& recording, const LocalTime& time, const DecodedReply& reply);

// Closes the file; the lines written stay as they are.
void StopRecording(Recording& recording);

// For the lamp's tooltip: "Recording to FILE: N lines." or "" when not recording.
std::string RecordingNote(const Recording& recording);
// For the trend window: the file, the lines and the time of the last one; or
// why a recording stopped by itself; or that none is going on.
std::string RecordingStatus(const Recording& recording);
// For the trend window: the run recorded so far summed up in one line; ""
// when not recording or nothing is recorded yet.
std::string RecordingSummaryLine(const Recording& recording);
// The menu entry that starts or stops it.
std::string RecordActionCaption(const Recording& recording);
