#pragma once
// Where a network line goes: "tcp://HOST:PORT" for the meter's own RTU
// frames over TCP (a transparent serial server), "modbus-tcp://HOST:PORT"
// for a gateway that speaks Modbus TCP. HOST is a name, an IPv4 address or
// an IPv6 address in brackets.
#include <optional>
#include <string>
#include <string_view>

class SettingsStore;

enum class NetworkFraming { Rtu, ModbusTcp };

struct PortAddress {
    NetworkFraming framing = NetworkFraming::Rtu;
    std::string host;  // without brackets
    int port = 0;      // 1-65535
};

// A TCP port number, 1-65535, written in decimal digits alone; none otherwise.
std::optional<int> TcpPortOf(std::string_view text);

// Whether a --port or mapped port names a network line rather than a device.
bool IsNetworkPort(std::string_view text);

// None, with why in plain words in `problem`, when the text is no such address.
std::optional<PortAddress> ParsePortAddress(std::string_view text, std::string& problem);

// What a COM number opens: a device path or a network address as above.
struct PortDevice {
    std::string path;     // "" when there is none
    std::string problem;  // then why not, in plain words with what to do
};

// What the settings map COM`portNumber` to (Software\QAVN_30517\Ports\COMn),
// on every system: path "" when it is not mapped (an emptied value counts as
// none). When the settings cannot be read there is a problem and no path:
// the front-end's own choice of device could then open another meter's line.
PortDevice MappedPort(int portNumber, const SettingsStore& store);

// The COM number box's tooltip: what the selected COM`portNumber` opens, or
// why it opens none; that none is selected when there is no number.
std::string PortToolTip(std::optional<int> portNumber, const PortDevice& device);
