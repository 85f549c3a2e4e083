#pragma once
// Wall-clock times as the user's clock shows them.
#include "control/reading_csv.h"
#include "link/line_types.h"

#include <cstdint>

// How far the local clock is ahead of UTC at the instant (seconds since the
// epoch), by the time zone's rules for that instant's date.
int UtcOffsetSecondsAt(std::int64_t utcSeconds);

// The time in the local time zone, with its offset, for a recording's line.
LocalTime LocalTimeOf(TimePoint time);
