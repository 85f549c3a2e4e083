#pragma once
// Riding out a lost device on a blocking line, as the window does: the same
// port is tried again once a second until it opens or a stop is asked. The
// logger uses it between readings; any command that polls can. What such a
// command says of its line follows one rule, here too.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "control/meter_exchange.h"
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

// A line that keeps dropping is said lost at most this often; a return is
// said of each loss that was.
inline constexpr long long kLineNewsEveryMs = 60'000;

// What has been said of a polled line. Its loss is said once, however many
// meters and tries meet it and however often it is opened again meanwhile;
// it is back once a line opened again has carried a whole exchange (a server
// that takes the connection and drops it at once is not back).
struct LineWatch {
    std::optional<long long> lostAtMs;      // the line is away since then
    std::optional<long long> saidLossAtMs;  // when a loss was last said
    bool lossSaid = false;                  // this loss was said, so its return will be
};

enum class LineChange { None, Lost, Back };

struct LineNews {
    LineChange change = LineChange::None;
    long long awayMs = 0;  // Back: since the line was lost
};

// Takes what one exchange on the line found at `nowMs` (`lineLost`: the line
// gone, or still away, as is a try to open it again that fails) and says
// whether a loss or a return is to be told now. A return is told only of a
// loss that was; a loss held back is told once it has lasted past the minute.
LineNews NoteExchange(LineWatch& watch, bool lineLost, long long nowMs);

// The words for a loss or a return, a serial device's or a connection's;
// empty for no change.
std::string LineNewsText(const LineNews& news, LinePace pace, const std::string& time, const std::string& port);
