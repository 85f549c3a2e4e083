#pragma once
// Where a network line goes: "tcp://HOST:PORT" for the meter's own RTU
// frames over TCP (a transparent serial server), "modbus-tcp://HOST:PORT"
// for a gateway that speaks Modbus TCP. HOST is a name, an IPv4 address or
// an IPv6 address in brackets.
#include <optional>
#include <string>
#include <string_view>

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
