/*
 * Parses the broker URL, the listen address and the login line that a person writes.
 * BrokerAddressOf and ListenAddressOf share SplitHostAndPort, which separates a host, bracketed or
 * not, from an optional port checked by TcpPortOf.
 */
#include "control/publish_addresses.h"

#include <string_view>

#include "control/port_address.h"

namespace {

struct HostAndPort {
    std::string host;  // without brackets; may be empty
    std::optional<int> port;
};

// "HOST", "HOST:PORT", "[V6]" or "[V6]:PORT"; none when a port is written but
// is no port, or an IPv6 address lacks its brackets.
std::optional<HostAndPort> SplitHostAndPort(std::string_view text) {
    HostAndPort split;
    std::string_view afterHost;
    if (text.starts_with("[")) {
        const size_t close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        // The host is what lies between the brackets; "[]" gives an empty host, which each caller
        // deals with itself.
        split.host = text.substr(1, close - 1);
        afterHost = text.substr(close + 1);
    } else {
        const size_t colon = text.find(':');
        split.host = text.substr(0, colon);
        // Without brackets, everything up to the first colon is the host, so "fe80::1" leaves
        // "::1" after it, which is no port, and fails.
        if (colon != std::string_view::npos) afterHost = text.substr(colon);
    }
    if (afterHost.empty()) return split;
    if (!afterHost.starts_with(":") || !(split.port = TcpPortOf(afterHost.substr(1)))) return std::nullopt;
    return split;
}

}  // namespace

std::optional<BrokerAddress> BrokerAddressOf(const std::string& url) {
    BrokerAddress address;
    std::string_view rest = url;
    if (rest.starts_with("mqtt://")) {
        rest.remove_prefix(7);
    } else if (rest.starts_with("mqtts://")) {
        rest.remove_prefix(8);
        address.tls = true;
        // mqtts makes 8883 the default port; a written port overrides either default.
        address.port = 8883;
    } else {
        return std::nullopt;
    }
    if (rest.ends_with("/")) rest.remove_suffix(1);
    const std::optional<HostAndPort> split = SplitHostAndPort(rest);
    if (!split || split->host.empty() || split->host.find_first_of("/@ ") != std::string_view::npos) {
        return std::nullopt;
    }
    address.host = split->host;
    if (split->port) address.port = *split->port;
    return address;
}

std::optional<ListenAddress> ListenAddressOf(const std::string& text) {
    // A bare number is a port on the loopback.
    const std::string_view whole = text;
    const std::optional<HostAndPort> split =
        whole.find(':') == std::string_view::npos ? SplitHostAndPort(":" + text) : SplitHostAndPort(whole);
    if (!split || !split->port) return std::nullopt;
    return ListenAddress{split->host.empty() ? "127.0.0.1" : std::string(split->host), *split->port};
}

std::optional<BrokerLogin> LoginOfLine(std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return std::nullopt;
    // Only the first colon splits: "bob:a:b" gives password "a:b", and ":pw" gives user "".
    return BrokerLogin{line.substr(0, colon), line.substr(colon + 1)};
}
