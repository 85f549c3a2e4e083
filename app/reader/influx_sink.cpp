#include "app/reader/influx_sink.h"

#include <cerrno>
#include <cstring>

#include "app/reader/stderr_lines.h"
#include "messages/messages.h"

std::unique_ptr<InfluxSink> InfluxSink::Open(const std::string& path, std::string& problem) {
    if (path == "-") return std::unique_ptr<InfluxSink>(new InfluxSink(stdout));
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (file == nullptr) {
        problem = Say(Message::InfluxCannotOpen, {{"path", path}, {"reason", std::strerror(errno)}});
        return nullptr;
    }
    return std::unique_ptr<InfluxSink>(new InfluxSink(file));
}

InfluxSink::~InfluxSink() {
    if (file_ != stdout) std::fclose(file_);
}

void InfluxSink::Write(const std::string& line) {
    const bool written = std::fwrite(line.data(), 1, line.size(), file_) == line.size() && std::fflush(file_) == 0;
    if (!written && !failed_) {
        failed_ = true;
        SayOnStderr(Severity::Error, Say(Message::InfluxWriteFailed, {{"reason", std::strerror(errno)}}));
    }
    if (written) failed_ = false;
}
