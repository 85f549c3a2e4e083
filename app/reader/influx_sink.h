#pragma once
// Line protocol appended to a file or standard output, each line written
// and flushed whole, so that a reader (Telegraf's execd, tail -f) never sees half of one.
#include <cstdio>
#include <memory>
#include <string>

class InfluxSink {
public:
    // path "-" is standard output; none, with the reason in `problem`, when the file does not open.
    static std::unique_ptr<InfluxSink> Open(const std::string& path, std::string& problem);
    ~InfluxSink();
    InfluxSink(const InfluxSink&) = delete;
    InfluxSink& operator=(const InfluxSink&) = delete;

    void Write(const std::string& line);

private:
    explicit InfluxSink(std::FILE* file) : file_(file) {}
    std::FILE* file_;
    bool failed_ = false;  // said once; later failures stay quiet
};
