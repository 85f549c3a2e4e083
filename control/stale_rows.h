#pragma once
// When the register table's values no longer stand for the meter: a request
// went out after the reply they came from and has waited longer than the
// response timeout with no good reply. Both windows then show the rows in
// grey text until a good reply replaces them; a table that nobody asks the
// meter to refresh stays as it is.
#include <chrono>
#include <optional>

#include "control/host.h"
#include "link/line_types.h"

bool RowsAreStale(std::optional<TimePoint> lastGoodReply, TimePoint lastSentAt,
                  std::chrono::milliseconds responseTimeout, TimePoint now);

// The same for the window's meter now: what both windows ask when they paint.
bool RowsAreStaleNow(const Host& host);
