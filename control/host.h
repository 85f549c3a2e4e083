#pragma once
// What every handler works on: the program's state and each meter's session,
// the window, the serial port and the settings store, the clock, and who else
// listens to the line.
#include <functional>
#include <span>

#include "control/meter_session.h"
#include "control/program_state.h"
#include "link/line_types.h"
#include "registers/reply_decoding.h"

class Window;
class SerialPort;
class SettingsStore;

// What the line carried, for the trend window, the recorder and the traffic
// list. Each is optional; none of them may act on the window or the line.
struct LineListeners {
    // A frame went out: a read or write request, or a text command's bytes.
    std::function<void(TimePoint, std::span<const std::uint8_t>)> sent;
    // A complete frame came in after a read request, with what it was.
    std::function<void(TimePoint, std::span<const std::uint8_t>, ReplyVerdict)> received;
    // A request or command got no byte within its timeout.
    std::function<void(TimePoint)> unanswered;
    // A reply was shown in the register list.
    std::function<void(TimePoint, const DecodedReply&)> shown;
    // The lamp's state was said anew: whether an edit holds auto-refresh now.
    std::function<void(bool)> refreshHeld;
};

struct Host {
    ProgramState program;
    Window& window;
    SerialPort& port;
    SettingsStore& store;
    std::function<TimePoint()> now = [] { return std::chrono::system_clock::now(); };
    LineListeners listeners{};
    MeterSession session{};
};

// The host's clock on the frame collector's time line.
inline Micros NowMicros(const Host& host) { return MicrosOf(host.now()); }
