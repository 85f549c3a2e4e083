#include "control/reconnecting_line.h"

#include <algorithm>

std::unique_ptr<SerialLine> ReopenLine(const LineOpener& open, PollClock& clock) {
    // A device that has just gone is not back at once: the first try waits too.
    for (long long dueMs = clock.NowMs() + kReopenEveryMs;; dueMs += kReopenEveryMs) {
        clock.WaitUntil(dueMs);
        if (clock.StopRequested()) return nullptr;
        if (std::unique_ptr<SerialLine> line = open()) return line;
        // A try that took longer than a second is followed by the next at once, not by a burst.
        dueMs = std::max(dueMs, clock.NowMs() - kReopenEveryMs);
    }
}
