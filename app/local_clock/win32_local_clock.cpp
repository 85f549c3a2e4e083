/*
 * Gives wall-clock fields on Windows by finding the zone offset in force at an instant, shifting
 * the UTC instant by it and splitting the result into calendar fields. Both steps go through
 * FILETIME ticks, so seconds and milliseconds are scaled to 100 ns units and moved to the 1601
 * epoch first.
 */
#include "app/local_clock/local_clock.h"

#include <windows.h>

#include <chrono>

namespace {

// FILETIME counts 100 ns from 1601; the system clock counts from 1970.
constexpr std::int64_t kTicksFrom1601To1970 = 116444736000000000LL;

std::int64_t TicksOf(const FILETIME& time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

FILETIME FileTimeOf(std::int64_t ticks) {
    const auto bits = static_cast<std::uint64_t>(ticks);
    return {static_cast<DWORD>(bits & 0xFFFFFFFFU), static_cast<DWORD>(bits >> 32)};
}

}  // namespace

// FileTimeToLocalFileTime applies today's daylight-saving state to any time;
// SystemTimeToTzSpecificLocalTime applies the one in force at that time.
int UtcOffsetSecondsAt(std::int64_t utcSeconds) {
    const FILETIME utc = FileTimeOf(utcSeconds * 10'000'000 + kTicksFrom1601To1970);
    SYSTEMTIME utcClock{};
    SYSTEMTIME localClock{};
    FILETIME local{};
    if (!FileTimeToSystemTime(&utc, &utcClock) || !SystemTimeToTzSpecificLocalTime(nullptr, &utcClock, &localClock) ||
        !SystemTimeToFileTime(&localClock, &local)) {
        // If any of the three conversions fails, the offset is taken as zero and the time shows as
        // UTC.
        return 0;
    }
    // The local FILETIME minus the UTC one: a clock one hour ahead differs by 36,000,000,000
    // ticks, which gives 3600 s.
    return static_cast<int>((TicksOf(local) - TicksOf(utc)) / 10'000'000);
}

LocalTime LocalTimeOf(TimePoint time) {
    const std::int64_t milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    const std::int64_t seconds = milliseconds / 1000 - (milliseconds % 1000 < 0 ? 1 : 0);
    const int offset = UtcOffsetSecondsAt(seconds);
    // The whole millisecond count is shifted, not just the seconds, so the milliseconds field is
    // kept; each millisecond is 10,000 ticks.
    const FILETIME local = FileTimeOf((milliseconds + std::int64_t{offset} * 1000) * 10'000 + kTicksFrom1601To1970);
    SYSTEMTIME clock{};
    FileTimeToSystemTime(&local, &clock);
    return LocalTime{clock.wYear,   clock.wMonth,  clock.wDay,          clock.wHour,
                     clock.wMinute, clock.wSecond, clock.wMilliseconds, offset / 60};
}

// SystemTimeToTzSpecificLocalTime takes the zone in force at each call.
void ReadZoneRules() {}

LocalTime LocalTimeNow() { return LocalTimeOf(std::chrono::system_clock::now()); }
