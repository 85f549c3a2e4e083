/*
 * Steady-clock milliseconds, and a sleep in slices that a stop request cuts short.
 */
#include "app/reader/steady_wait.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/reader/platform.h"

long long SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void WaitUntil(long long dueMs) {
    // A stop is seen within 50 ms; a due time already past returns at once.
    constexpr long long kSliceMs = 50;
    for (long long left = dueMs - SteadyMs(); left > 0 && !StopRequested(); left = dueMs - SteadyMs()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, kSliceMs)));
    }
}
