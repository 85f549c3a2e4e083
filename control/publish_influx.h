#pragma once
// A reading as one line of InfluxDB's line protocol:
// qavn,meter=1805-0f03-0400-a1,address=1 voltage=51.86,current=-35.39,… 1765701290123000000
#include <string>
#include <string_view>

#include "control/publish_reading.h"

// A tag key or value with commas, equals signs and spaces escaped (the line
// protocol has no escape for a backslash).
std::string InfluxTag(std::string_view text);
// Ends with "\n"; no line when the reading has no quantity (a line needs a field).
std::string InfluxLine(const PublishedReading& reading, long long unixNanoseconds);
