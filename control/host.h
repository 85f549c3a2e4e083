#pragma once
// What every handler works on: the shared record, the window, the serial
// port and the settings store, the clock, and who else listens to the line.
#include <functional>
#include <span>

#include "control/meter_session.h"
#include "link/link_state.h"
#include "registers/register_map.h"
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
};

struct Host {
    LinkState link;
    Window& window;
    SerialPort& port;
    SettingsStore& store;
    std::function<TimePoint()> now = [] { return std::chrono::system_clock::now(); };
    LineListeners listeners{};
    MeterSession session{};
    RegisterMap registerMap{};  // empty until the window's hidden boxes are loaded
};

// The host's clock on the frame collector's time line.
inline Micros NowMicros(const Host& host) { return MicrosOf(host.now()); }
