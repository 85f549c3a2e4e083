#pragma once
// A file that readings are appended to, and the system's files that open one.
// The system's files on Linux and on Windows, an in-memory folder in tests.
//
// Contract:
// - OutputFile::AppendWhole writes all of `text` or, for a regular file,
//   nothing: after a failed write the file is cut back to its length before,
//   so that it never ends in part of a line. A regular file is first checked
//   to be the one its path still names (Removed: the path names nothing;
//   Replaced: another file is in its place), and nothing is written to it
//   when it is not. What was written is with the system when it returns (no
//   buffer of the program's holds any of it), and for a regular file on the
//   disk as its Durability says. A device, a pipe or a standard stream is
//   written without these checks. A file cut short in place by another
//   program (log rotation's copy and truncate) is still the one its path
//   names: texts go on at its new end.
// - OutputFiles::StartOf returns up to `length` bytes from the start of the
//   regular file at `path`; "" when there is none (missing, a device, a pipe,
//   a folder) or it cannot be read.
// - OutputFiles::OpenForAppend opens `path` (UTF-8) for appending, creating
//   it when missing; none when it cannot be opened (a folder, no permission).
#include <memory>
#include <string>
#include <string_view>

// Why an output took no more.
enum class OutputFault {
    None,
    DiskFull,
    Removed,   // its path names nothing now
    Replaced,  // its path names another file now
    Closed,    // a pipe whose reading end is closed (the program reading it ended)
    Failed,    // any other error; the system says which
};
struct OutputWrite {
    OutputFault fault = OutputFault::None;
    std::string cause;  // Failed: the system's words for it
};

// When a regular file's texts are put on the disk.
enum class Durability {
    EachText,  // before AppendWhole returns: not even a power cut loses one
    AtClose,   // when the file is closed; until then a crash of the program
               // loses nothing, a power cut may
};

class OutputFile {
public:
    virtual ~OutputFile() = default;
    virtual OutputWrite AppendWhole(std::string_view text) = 0;
};

class OutputFiles {
public:
    virtual ~OutputFiles() = default;
    virtual std::string StartOf(const std::string& path, size_t length) const = 0;
    virtual std::unique_ptr<OutputFile> OpenForAppend(const std::string& path, Durability durability) = 0;
};
