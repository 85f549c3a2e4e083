/*
 * Moves a simulated clock while a scripted meter answers. Send records the request, charges its
 * wire time and queues the next scripted answer. Receive hands out those bytes, either all at once
 * or in chunk-sized pieces grown by time rested.
 */
#include "tests/fakes/fake_serial_line.h"

#include <algorithm>
#include <utility>

namespace {
// What a byte takes on the wire, roughly, so that time moves as bytes arrive.
constexpr std::chrono::microseconds kByteTime = std::chrono::milliseconds(1);
}  // namespace

bool FakeSerialLine::Send(std::span<const std::uint8_t> bytes) {
    if (lost) return false;
    sent.emplace_back(bytes.begin(), bytes.end());
    now += kByteTime * static_cast<long long>(bytes.size());  // the request's own time on the wire
    // With no scripted answers left nothing is queued, and the next Receive waits out its whole
    // timeout.
    if (!answers.empty()) {
        pending.insert(pending.end(), answers.front().begin(), answers.front().end());
        answers.pop_front();
    }
    return true;
}

bool FakeSerialLine::Receive(std::vector<std::uint8_t>& into, int timeoutMs) {
    if (lost) return false;
    if (pending.empty()) {
        now += std::chrono::milliseconds(timeoutMs);
        return true;
    }
    // Chunk 2 after 3 ms rested gives 2 + 3 = 5 bytes; partial milliseconds are dropped, and the
    // rested time is reset to zero.
    const long long arrived = chunk + std::exchange(restedSinceReceive, {}) / kByteTime;
    const size_t n = chunk > 0 ? std::min(pending.size(), static_cast<size_t>(arrived)) : pending.size();
    into.insert(into.end(), pending.begin(), pending.begin() + static_cast<long>(n));
    pending.erase(pending.begin(), pending.begin() + static_cast<long>(n));
    // Charges the bytes' wire time, capped at the timeout: 5 bytes with a 3 ms timeout add 3 ms.
    now += std::min<std::chrono::microseconds>(std::chrono::milliseconds(timeoutMs),
                                               kByteTime * static_cast<long long>(n));
    return true;
}
