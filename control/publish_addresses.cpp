#include "control/publish_addresses.h"

#include <string_view>

#include "control/port_address.h"

std::optional<BrokerAddress> BrokerAddressOf(const std::string& url) {
    BrokerAddress address;
    std::string_view rest = url;
    if (rest.starts_with("mqtt://")) {
        rest.remove_prefix(7);
    } else if (rest.starts_with("mqtts://")) {
        rest.remove_prefix(8);
        address.tls = true;
        address.port = 8883;
    } else {
        return std::nullopt;
    }
    if (rest.ends_with("/")) rest.remove_suffix(1);
    const size_t colon = rest.rfind(':');
    if (colon != std::string_view::npos && rest.find(']') == std::string_view::npos) {
        const std::optional<int> port = TcpPortOf(rest.substr(colon + 1));
        if (!port) return std::nullopt;
        address.port = *port;
        rest = rest.substr(0, colon);
    }
    if (rest.empty() || rest.find_first_of("/@ ") != std::string_view::npos) return std::nullopt;
    address.host = rest;
    return address;
}

std::optional<ListenAddress> ListenAddressOf(const std::string& text) {
    std::string_view rest = text;
    ListenAddress address{"127.0.0.1", 0};
    const size_t colon = rest.rfind(':');
    if (colon != std::string_view::npos) {
        std::string_view host = rest.substr(0, colon);
        if (host.starts_with("[") && host.ends_with("]")) host = host.substr(1, host.size() - 2);
        if (!host.empty()) address.host = host;
        rest = rest.substr(colon + 1);
    }
    const std::optional<int> port = TcpPortOf(rest);
    if (!port) return std::nullopt;
    address.port = *port;
    return address;
}

std::optional<BrokerLogin> LoginOfLine(std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return std::nullopt;
    return BrokerLogin{line.substr(0, colon), line.substr(colon + 1)};
}
