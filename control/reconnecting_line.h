#pragma once
// Riding out a lost device on a blocking line, as the window does: the same
// port is tried again once a second until it opens or a stop is asked. The
// logger uses it between readings; any command that polls can.
#include <functional>
#include <memory>

#include "interfaces/serial_line.h"

// The time and the waiting of a loop that polls, so that tests pass time
// without sleeping.
class PollClock {
public:
    virtual ~PollClock() = default;
    virtual long long NowMs() const = 0;
    // Waits until `dueMs`, or less when a stop is asked.
    virtual void WaitUntil(long long dueMs) = 0;
    virtual bool StopRequested() const = 0;
};

// Opens the port once; none while the device is not there.
using LineOpener = std::function<std::unique_ptr<SerialLine>()>;

inline constexpr long long kReopenEveryMs = 1000;

// Tries `open` once a second, the first a second after now, until it gives a
// line; none when a stop was asked first.
std::unique_ptr<SerialLine> ReopenLine(const LineOpener& open, PollClock& clock);
