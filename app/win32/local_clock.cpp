/*
 * Turns a system-clock time point into the user's local date and time by way of FILETIME ticks:
 * the instant becomes a UTC FILETIME, Windows shifts it to local time, and the gap between the two
 * gives the offset.
 */
#include "app/win32/local_clock.h"

#include <windows.h>

#include <chrono>

namespace {

// FILETIME counts 100 ns from 1601; the system clock counts from 1970.
constexpr std::int64_t kTicksFrom1601To1970 = 116444736000000000LL;

std::int64_t TicksOf(const FILETIME& time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

// Splits the ticks into the low and high 32-bit halves that FILETIME stores.
FILETIME FileTimeOf(std::int64_t ticks) {
    const auto bits = static_cast<std::uint64_t>(ticks);
    return {static_cast<DWORD>(bits & 0xFFFFFFFFU), static_cast<DWORD>(bits >> 32)};
}

}  // namespace

int UtcOffsetSeconds() {
    FILETIME utc{};
    GetSystemTimeAsFileTime(&utc);
    FILETIME local{};
    FileTimeToLocalFileTime(&utc, &local);
    return static_cast<int>((TicksOf(local) - TicksOf(utc)) / 10'000'000);
}

LocalTime LocalTimeOf(TimePoint time) {
    // Microseconds times 10 give 100 ns ticks, so any sub-microsecond part is dropped.
    const std::int64_t ticks =
        std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count() * 10 +
        kTicksFrom1601To1970;
    const FILETIME utc = FileTimeOf(ticks);
    FILETIME local{};
    FileTimeToLocalFileTime(&utc, &local);
    SYSTEMTIME clock{};
    FileTimeToSystemTime(&local, &clock);
    // 600,000,000 ticks make a minute, so a clock 5 h 30 min ahead gives 330.
    const int offsetMinutes = static_cast<int>((TicksOf(local) - ticks) / 600'000'000);
    return LocalTime{clock.wYear,   clock.wMonth,  clock.wDay,          clock.wHour,
                     clock.wMinute, clock.wSecond, clock.wMilliseconds, offsetMinutes};
}
