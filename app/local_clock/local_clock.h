#pragma once
// Wall-clock times as the user's clock shows them, for the window programs
// and the console program alike. Each instant gets the offset of its own
// date. On Linux the zone's rules are those read last: ReadZoneRules reads
// them again (the window does so once a reply), so that a change of the
// system's zone shows from then on; Windows looks them up on every call.
#include <cstdint>

#include "control/reading_csv.h"
#include "link/line_types.h"

void ReadZoneRules();

// How far the local clock is ahead of UTC at the instant (seconds since the
// epoch), by the zone's rules for that instant's date.
int UtcOffsetSecondsAt(std::int64_t utcSeconds);

// The time in the local time zone, with its offset, for a recording's line.
LocalTime LocalTimeOf(TimePoint time);

// The time now, by the zone's rules read afresh: for a reading's line, or
// the name a new file is offered.
LocalTime LocalTimeNow();
