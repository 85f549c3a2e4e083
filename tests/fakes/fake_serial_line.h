#pragma once
// In-memory blocking line with a meter scripted by the test: each request
// sent takes the next answer from `answers` (none left: silence). Time passes
// only while a request goes out (a millisecond a byte), while Receive waits
// (the whole timeout when nothing is pending) and while the caller rests. With `chunk` set, bytes arrive one a
// millisecond: a Receive hands out `chunk` of them, plus one for each millisecond rested.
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
    void Rest(int milliseconds) override {
        rests.push_back(milliseconds);
        now += milliseconds;
        arrivedWhileResting += milliseconds;
    }
    long long NowMs() const override { return now; }

    std::deque<Bytes> answers;  // one per request; an empty one is silence
    Bytes pending;              // received and not yet handed out
    int chunk = 0;              // bytes handed out per Receive; 0: all pending
    bool lost = false;          // the device has gone away
    long long now = 0;
    std::vector<Bytes> sent;
    std::vector<int> rests;  // every Rest, in order
    long long arrivedWhileResting = 0;
};
