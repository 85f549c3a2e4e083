/*
 * Reads meter_sim's trace file as it grows. ReadNew reopens the file, seeks to the saved offset,
 * appends new text to partial_ and parses only completed lines. Reply lines become TracedReply
 * records; write lines become TracedWrite stamped with the last reply number seen.
 */
#include "tests/e2e/meter_trace.h"

#include <fstream>
#include <sstream>

namespace {

bool ParseReply(std::istringstream& words, TracedReply& reply) {
    // A line with fewer than 50 values or a non-number is dropped whole.
    if (!(words >> reply.n >> reply.faults)) return false;
    for (std::uint16_t& value : reply.values) {
        if (!(words >> value)) return false;
    }
    return true;
}

}  // namespace

bool CarriesWholeReply(const TracedReply& reply) {
    std::istringstream names(reply.faults);
    for (std::string name; std::getline(names, name, '+');) {
        // An unasked copy follows a reply that was whole itself.
        if (name != "ok" && name != "gaps" && name != "stall" && name != "extra" && name != "unsolicited") return false;
    }
    return true;
}

TraceEvents TraceFollower::ReadNew() {
    TraceEvents events;
    std::ifstream file(path_, std::ios::binary);
    if (!file) return events;  // not created before the meter's first event
    file.seekg(offset_);
    std::ostringstream arrived;
    arrived << file.rdbuf();
    const std::string text = arrived.str();
    // The offset advances past every byte read, including an unfinished last line, which is kept
    // in partial_ instead of being read again.
    offset_ += static_cast<long long>(text.size());
    partial_ += text;

    size_t start = 0;
    for (size_t end; (end = partial_.find('\n', start)) != std::string::npos; start = end + 1) {
        std::istringstream words(partial_.substr(start, end - start));
        std::string kind;
        words >> kind;
        if (kind == "reply") {
            TracedReply reply;
            if (ParseReply(words, reply)) {
                lastReply_ = reply.n;
                events.replies.push_back(reply);
            }
        } else if (kind == "write") {
            // lastReply_ persists across calls, so a write is stamped with the latest reply even
            // when that reply arrived in an earlier call; 0 before any.
            TracedWrite write{.afterReply = lastReply_};
            if (words >> write.address >> write.value) events.writes.push_back(write);
        }
    }
    // Only completed lines are erased; the unfinished tail waits for the next call.
    partial_.erase(0, start);
    return events;
}
