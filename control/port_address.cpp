/*
 * Reads network line addresses written as a scheme prefix followed by a host and port, and looks
 * up what a COM number is mapped to in the settings. SchemeOf picks the framing by prefix.
 * ParsePortAddress then splits the host from the port and reports the first thing wrong, through
 * Say, in `problem`. MappedPort reads the settings store, and PortToolTip puts its result into
 * words for the COM box.
 */
#include "control/port_address.h"

#include "interfaces/settings_store.h"
#include "messages/messages.h"
#include "link/number_texts.h"

namespace {

struct Scheme {
    std::string_view prefix;
    NetworkFraming framing;
};

constexpr Scheme kSchemes[] = {{"tcp://", NetworkFraming::Rtu}, {"modbus-tcp://", NetworkFraming::ModbusTcp}};

const Scheme* SchemeOf(std::string_view text) {
    for (const Scheme& s : kSchemes) {
        if (text.substr(0, s.prefix.size()) == s.prefix) return &s;
    }
    return nullptr;
}

}  // namespace

std::optional<int> TcpPortOf(std::string_view text) {
    // At most five digits keeps n well inside int before the range check, with 99999 the largest
    // value built; "0" and "65536" are turned away below.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    int n = 0;
    for (char c : text) n = n * 10 + (c - '0');
    if (n < 1 || n > 65535) return std::nullopt;
    return n;
}

bool IsNetworkPort(std::string_view text) { return SchemeOf(text) != nullptr; }

std::optional<PortAddress> ParsePortAddress(std::string_view text, std::string& problem) {
    const Scheme* scheme = SchemeOf(text);
    // Text with neither prefix gives none and leaves `problem` untouched.
    if (scheme == nullptr) return std::nullopt;
    const std::string whole(text);
    // The scheme's name for messages drops the trailing "://", giving "tcp" or "modbus-tcp".
    const std::string name(scheme->prefix.substr(0, scheme->prefix.size() - 3));
    const std::string_view rest = text.substr(scheme->prefix.size());

    PortAddress address;
    address.framing = scheme->framing;
    std::string_view afterHost;
    if (!rest.empty() && rest.front() == '[') {
        const size_t close = rest.find(']');
        // close == 1 is "[]", an empty bracketed host; a missing ']' gets the same message.
        if (close == std::string_view::npos || close == 1) {
            problem = Say(Message::PortAddressBrackets, {{"text", whole}, {"scheme", name}});
            return std::nullopt;
        }
        address.host = std::string(rest.substr(1, close - 1));
        afterHost = rest.substr(close + 1);
    } else {
        const size_t colon = rest.find(':');
        address.host = std::string(rest.substr(0, colon));
        afterHost = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon);
        // An unbracketed host may hold only one colon: in "fe80::1:502" a second colon follows the
        // first, so the user is told to use brackets.
        if (afterHost.find(':', 1) != std::string_view::npos) {
            problem = Say(Message::PortAddressBrackets, {{"text", whole}, {"scheme", name}});
            return std::nullopt;
        }
    }
    if (address.host.empty()) {
        problem = Say(Message::PortAddressNoHost, {{"text", whole}, {"scheme", name}});
        return std::nullopt;
    }
    // "host" and "host:" both lack a port. A host holding a colon can only have come from
    // brackets, so it is shown bracketed again.
    if (afterHost.empty() || afterHost == ":") {
        const bool v6 = address.host.find(':') != std::string::npos;
        problem = Say(Message::PortAddressNoPort,
                      {{"text", whole}, {"scheme", name}, {"host", v6 ? "[" + address.host + "]" : address.host}});
        return std::nullopt;
    }
    // After ']', anything but ':' is no port: "[::1]502" fails here, as do a port of 0 and one
    // with letters.
    const std::optional<int> port = afterHost.front() == ':' ? TcpPortOf(afterHost.substr(1)) : std::nullopt;
    if (!port) {
        problem = Say(Message::PortAddressBadPort, {{"text", whole}});
        return std::nullopt;
    }
    address.port = *port;
    return address;
}

PortDevice MappedPort(int portNumber, const SettingsStore& store) {
    const std::optional<std::string> mapped =
        store.Read(std::string(kPortsPathPrefix) + "COM" + DecimalText(portNumber));
    // The store's Problem is checked after the Read; when it is set, the path is empty whatever
    // Read returned.
    if (!store.Problem().empty()) return {{}, store.Problem()};
    // An unmapped COM and one mapped to an empty value both give the path "".
    return {mapped.value_or(""), {}};
}

std::string PortToolTip(std::optional<int> portNumber, const PortDevice& device) {
    if (!portNumber) return Say(Message::NoPortSelected);
    const std::string port = "COM" + DecimalText(*portNumber);
    // With an empty path the reason is device.problem, which is itself empty when the port is
    // merely unmapped.
    if (device.path.empty()) return Say(Message::PortWithoutDevice, {{"port", port}, {"reason", device.problem}});
    return Say(Message::PortOpensDevice, {{"port", port}, {"device", device.path}});
}
