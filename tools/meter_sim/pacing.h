#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

// What the meter has to send, each byte with the time it is due on the
// line, so that replies leave at the line's pace while requests keep
// being read.
using Clock = std::chrono::steady_clock;

struct Pace {
    unsigned baud = 0;  // 0: as fast as the line takes them
    bool gaps = false;  // 1 ms of silence after each byte but the last
};

struct PendingByte {
    Clock::time_point due;
    std::uint8_t byte;
};

struct Outbox {
    std::deque<PendingByte> pending;
    Clock::time_point line_free{};  // when the last byte queued is out
};

// Time from the start of a reply until byte i (from 0) has gone out at 10
// bits a byte; e.g. byte 104 of a reply at 9600 bit/s is out after
// 105 * 10 / 9600 s = 109.375 ms. Computed from the start each time, so
// rounding never adds up over a reply.
Clock::duration byte_done_after(std::size_t i, const Pace& pace);

// Queues bytes to start once the line is free and no earlier than now.
void queue_bytes(Outbox& box, std::span<const std::uint8_t> bytes, Clock::time_point now, const Pace& pace);

// Takes from the front the bytes due by now; a late caller gets all that
// fell due meanwhile, so lateness never shifts the bytes after.
std::vector<std::uint8_t> take_due(Outbox& box, Clock::time_point now);

// Takes everything still queued, ignoring the pace.
std::vector<std::uint8_t> take_all(Outbox& box);
