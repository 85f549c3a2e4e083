#pragma once
// Where the watch's readings go, standard output or a file appended to: each
// text lands whole or not at all, and a failure is said with the file and its
// cause, so that a long run never loses readings without a word.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "control/reading_csv.h"

class CheckedOutput {
public:
    // Standard output.
    CheckedOutput() = default;
    CheckedOutput(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {}
    ~CheckedOutput();
    CheckedOutput(const CheckedOutput&) = delete;
    CheckedOutput& operator=(const CheckedOutput&) = delete;

    // Appends `text` whole; false, with Problem() set, when it could not.
    bool Write(std::string_view text);
    const std::string& Problem() const { return problem_; }
    const std::string& Path() const { return path_; }

private:
    std::FILE* file_ = stdout;
    std::string path_;  // "" for standard output
    std::string problem_;
};

// Opens `path` for appending, when `judge` given the start of what it holds
// (up to `length` bytes; nothing for a device or a pipe) allows it; a new or
// empty file gets the byte order mark and `header` first, when there is a
// header (a failure to write it shows in the output's Problem()). None, with
// the reason in `problem`, when the file is not to be touched or opened.
std::unique_ptr<CheckedOutput> OpenCheckedOutput(const std::string& path, size_t length,
                                                 const std::function<OutputStart(std::string_view)>& judge,
                                                 const std::string& header, std::string& problem);
