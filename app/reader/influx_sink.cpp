#include "app/reader/influx_sink.h"

#include "messages/messages.h"

std::unique_ptr<InfluxSink> InfluxSink::Open(const std::string& path, std::string& problem) {
    if (path == "-") return std::unique_ptr<InfluxSink>(new InfluxSink(std::make_unique<CheckedOutput>()));
    // Any file is appended to: line protocol has no header to know its own by.
    // Its lines reach the disk with the system's own write-back, as a database's log does.
    std::unique_ptr<CheckedOutput> out = OpenCheckedOutput(
        path, 0, [](std::string_view) { return OutputStart::Append; }, "", problem, Durability::AtClose);
    if (!out) return nullptr;
    return std::unique_ptr<InfluxSink>(new InfluxSink(std::move(out)));
}

std::string InfluxSink::Problem() const {
    const std::string problem = out_->Problem();
    return problem.empty() ? problem : Say(Message::InfluxWriteFailed, {{"problem", problem}});
}
