#pragma once
// Where the watch's readings go, standard output or a file appended to: each
// text lands whole or not at all (AppendedOutput), and a failure is said with
// the file and its cause, so that a long run never loses readings without a word.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "control/appended_output.h"
#include "control/reading_csv.h"

class CheckedOutput {
public:
    // Standard output.
    CheckedOutput();
    explicit CheckedOutput(std::unique_ptr<AppendedOutput> output) : output_(std::move(output)) {}

    // Appends `text` whole; false, with Problem() set, when it could not.
    bool Write(std::string_view text);
    // Why the last text did not go; "" while all went.
    std::string Problem() const;
    const std::string& Path() const { return output_->Path(); }

private:
    std::unique_ptr<AppendedOutput> output_;
};

// Opens `path` for appending, when `judge` given the start of what it holds
// (up to `length` bytes; nothing for a device or a pipe) allows it; a new or
// empty file gets the byte order mark and `header` first, when there is a
// header (a failure to write it shows in the output's Problem()). None, with
// the reason in `problem`, when the file is not to be touched or opened.
std::unique_ptr<CheckedOutput> OpenCheckedOutput(const std::string& path, size_t length,
                                                 const std::function<OutputStart(std::string_view)>& judge,
                                                 const std::string& header, std::string& problem,
                                                 Durability durability = Durability::EachText);
