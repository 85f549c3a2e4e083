#pragma once
// In-memory blocking line with a meter scripted by the test: each request
// sent takes the next answer from `answers` (none left: silence). Time passes
// only while a request goes out (a millisecond a byte), while Receive waits
// (the whole timeout when nothing is pending) and while the caller rests. With
// `chunk` set, bytes arrive one a millisecond: a Receive hands out `chunk` of
// them, plus one for each whole millisecond rested since the last Receive.
#include <cstdint>
#include <deque>
#include <vector>

#include "interfaces/serial_line.h"
#include "link/line_types.h"

class FakeSerialLine : public SerialLine {
public:
    bool Send(std::span<const std::uint8_t> bytes) override;
    bool Receive(std::vector<std::uint8_t>& into, int timeoutMs) override;
    void Discard() override { pending.clear(); }
    void Rest(std::chrono::microseconds duration) override {
        rests.push_back(duration);
        now += duration;
        restedSinceReceive += duration;
    }
    std::chrono::microseconds Now() const override { return now; }

    std::deque<Bytes> answers;  // one per request; an empty one is silence
    Bytes pending;              // received and not yet handed out
    int chunk = 0;              // bytes handed out per Receive; 0: all pending
    bool lost = false;          // the device has gone away
    std::chrono::microseconds now{};
    std::vector<Bytes> sent;
    std::vector<std::chrono::microseconds> rests;  // every Rest, in order
    std::chrono::microseconds restedSinceReceive{};
};
