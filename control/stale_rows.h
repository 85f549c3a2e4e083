#pragma once
// When the register table's values no longer stand for the meter: no good
// reply has come since the response timeout of a request sent after the
// reply they came from, however many requests followed it. Both windows then
// show the rows in grey text until a good reply replaces them; a table that
// nobody asks the meter to refresh stays as it is.
#include <chrono>
#include <optional>

#include "control/host.h"
#include "link/line_types.h"

// firstSentSince: the first request sent since the last good reply; one sent
// in the same instant as that reply counts as sent before it.
bool RowsAreStale(std::optional<TimePoint> lastGoodReply, std::optional<TimePoint> firstSentSince,
                  std::chrono::milliseconds responseTimeout, TimePoint now);

// The same for the window's meter now: what both windows ask when they paint.
bool RowsAreStaleNow(const Host& host);
