#pragma once
// Line protocol appended to a file or standard output through the checked
// output that watch writes through: each line lands whole or not at all, and
// a full disk, a file removed or replaced, or a closed pipe is noticed and
// said. A file cut short in place (log rotation's copytruncate) is written on.
#include <memory>
#include <string>

#include "app/reader/checked_output.h"

class InfluxSink {
public:
    // path "-" is standard output; none, with the reason in `problem`, when the file does not open.
    static std::unique_ptr<InfluxSink> Open(const std::string& path, std::string& problem);

    // Appends `line` whole; false, with Problem() set, when it could not.
    bool Write(const std::string& line) { return out_->Write(line); }
    // Which output failed and why, and that no half line was left; "" while all went.
    std::string Problem() const;

private:
    explicit InfluxSink(std::unique_ptr<CheckedOutput> out) : out_(std::move(out)) {}
    std::unique_ptr<CheckedOutput> out_;
};
