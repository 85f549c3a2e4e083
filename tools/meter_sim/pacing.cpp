/*
 * Schedules outgoing bytes. Each queued byte gets the time it finishes on the line, a reply starts
 * no earlier than the end of the one before, and the sender later takes just the bytes whose time
 * has come.
 */
#include "pacing.h"

#include <algorithm>

namespace {

constexpr std::int64_t kBitsPerByte = 10;  // start bit, 8 data bits, stop bit
constexpr std::chrono::milliseconds kGap{1};

}  // namespace

Clock::duration byte_done_after(std::size_t i, const Pace& pace) {
    const auto n = static_cast<std::int64_t>(i);
    std::chrono::nanoseconds wire{0};
    // For example, at 9600 bit/s byte 0 is done after 10 * 1e9 / 9600 = 1041666 ns. With baud 0
    // every byte is due at the start plus any gaps, byte i having i gaps before it.
    if (pace.baud != 0) wire = std::chrono::nanoseconds((n + 1) * kBitsPerByte * 1'000'000'000 / pace.baud);
    return std::chrono::duration_cast<Clock::duration>(wire + (pace.gaps ? n * kGap : std::chrono::nanoseconds{0}));
}

void queue_bytes(Outbox& box, std::span<const std::uint8_t> bytes, Clock::time_point now, const Pace& pace) {
    const Clock::time_point start = std::max(now, box.line_free);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        box.pending.push_back({start + byte_done_after(i, pace), bytes[i]});
    }
    if (!bytes.empty()) box.line_free = box.pending.back().due;
}

std::vector<std::uint8_t> take_due(Outbox& box, Clock::time_point now) {
    std::vector<std::uint8_t> due;
    while (!box.pending.empty() && box.pending.front().due <= now) {
        due.push_back(box.pending.front().byte);
        box.pending.pop_front();
    }
    return due;
}

std::vector<std::uint8_t> take_all(Outbox& box) {
    std::vector<std::uint8_t> all;
    for (const PendingByte& p : box.pending) all.push_back(p.byte);
    box.pending.clear();
    return all;
}
