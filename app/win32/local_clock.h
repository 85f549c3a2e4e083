#pragma once
// Wall-clock times as the user's clock shows them.
#include "control/reading_csv.h"
#include "link/link_state.h"

// How far the local clock is ahead of UTC now, in seconds.
int UtcOffsetSeconds();

// The time in the local time zone, with its offset, for a recording's line.
LocalTime LocalTimeOf(TimePoint time);
