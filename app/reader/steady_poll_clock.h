#pragma once
// The polling clock of a console command: the system's steady clock, waits
// that wake for Ctrl+C or a termination request.
#include <algorithm>
#include <chrono>
#include <thread>

#include "app/reader/platform.h"
#include "control/reconnecting_line.h"

class SteadyPollClock final : public PollClock {
public:
    long long NowMs() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void WaitUntil(long long dueMs) override {
        constexpr long long kSliceMs = 50;  // how soon a stop request is seen
        for (long long left = dueMs - NowMs(); left > 0 && !StopRequested(); left = dueMs - NowMs()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, kSliceMs)));
        }
    }
    bool StopRequested() const override { return ::StopRequested(); }
};
