#pragma once
// An output that readings are appended to, a text at a time (a CSV line, a
// JSON line, a table): each text lands whole or not at all, and the first
// that does not ends the output, with why. The window's recorder and the
// console program's outputs both write through it, each saying the fault in
// its own words.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "control/reading_csv.h"
#include "interfaces/output_file.h"

class AppendedOutput {
public:
    // `path` "" for a standard stream.
    AppendedOutput(std::unique_ptr<OutputFile> file, std::string path)
        : file_(std::move(file)), path_(std::move(path)) {}

    // Appends `text` whole; false when it could not, or an earlier text could
    // not: Fault() says why, and nothing more is written.
    bool Append(std::string_view text);
    const OutputWrite& Fault() const { return fault_; }
    bool Failed() const { return fault_.fault != OutputFault::None; }
    const std::string& Path() const { return path_; }

private:
    std::unique_ptr<OutputFile> file_;
    std::string path_;
    OutputWrite fault_;
};

// How opening an output went.
enum class OutputOpening {
    Opened,      // the header, when due, has been tried: see the output's Fault()
    HoldsOther,  // the file holds something else, and is left alone
    CannotOpen,
};
struct OpenedOutput {
    OutputOpening opening = OutputOpening::CannotOpen;
    std::unique_ptr<AppendedOutput> output;  // when Opened
};

// Opens `path` for appending when `judge`, given the start of what the file
// holds (up to `length` bytes; nothing for a device or a pipe), allows it. A
// new or empty file gets NewOutputStart(header) first, when there is a header.
OpenedOutput OpenAppendedOutput(OutputFiles& files, const std::string& path, Durability durability, size_t length,
                                const std::function<OutputStart(std::string_view)>& judge, std::string_view header);
// The same for a CSV output of `header`, which is appended to when it starts
// with that header.
OpenedOutput OpenCsvOutput(OutputFiles& files, const std::string& path, Durability durability, std::string_view header);

// How to go on with a file of JSON lines that holds `existing` (its start):
// it is this program's own when its first line is one of the program's lines,
// a reading, or a run's summary (all a run whose first round failed leaves),
// either led by a meter's address as with several meters.
OutputStart StartOfJsonLines(std::string_view existing);
