#pragma once
// Wall-clock times as the user's clock shows them, by the time zone's rules
// as last read: ReadZoneRules reads them again (once a reply), so a change of
// the system's zone shows from the next reply on, while each instant still
// gets the offset of its own date.
#include <cstdint>

#include "control/reading_csv.h"
#include "link/line_types.h"

void ReadZoneRules();

// How far the local clock is ahead of UTC at the instant (seconds since the
// epoch), by the zone's rules for that instant's date.
int UtcOffsetSecondsAt(std::int64_t utcSeconds);

// The time in the local time zone, with its offset, for a recording's line.
LocalTime LocalTimeOf(TimePoint time);

// The time now, by the zone's rules read afresh: for a user's action, such
// as the name a new file is offered.
LocalTime LocalTimeNow();
