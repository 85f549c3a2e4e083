/*
 * Converts instants into the user's wall-clock fields on Linux through localtime_r, which uses the
 * zone rules the last tzset() loaded. LocalTimeNow reloads those rules first, while LocalTimeOf
 * and UtcOffsetSecondsAt use whatever was loaded last.
 */
#include "app/local_clock/local_clock.h"

#include <chrono>
#include <ctime>

namespace {

// localtime_r keeps to the rules read last; QDateTime would have tzset() look
// at /etc/localtime twice for every time asked.
std::tm LocalClockAt(std::int64_t utcSeconds) {
    const auto time = static_cast<std::time_t>(utcSeconds);
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr) return {};
    return local;
}

}  // namespace

void ReadZoneRules() { tzset(); }

int UtcOffsetSecondsAt(std::int64_t utcSeconds) { return static_cast<int>(LocalClockAt(utcSeconds).tm_gmtoff); }

LocalTime LocalTimeNow() {
    ReadZoneRules();
    return LocalTimeOf(std::chrono::system_clock::now());
}

LocalTime LocalTimeOf(TimePoint time) {
    const std::int64_t milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    // Rounds down, not toward zero: -1500 ms gives -2 s, which leaves 500 ms for the millisecond
    // field.
    const std::int64_t seconds = milliseconds / 1000 - (milliseconds % 1000 < 0 ? 1 : 0);
    const std::tm local = LocalClockAt(seconds);
    return LocalTime{local.tm_year + 1900,
                     local.tm_mon + 1,
                     local.tm_mday,
                     local.tm_hour,
                     local.tm_min,
                     local.tm_sec,
                     static_cast<int>(milliseconds - seconds * 1000),
                     static_cast<int>(local.tm_gmtoff / 60)};
}
