#pragma once
// Where the publisher sends to and listens on, and the broker login, from
// the texts a person writes.
#include <optional>
#include <string>

struct BrokerAddress {
    std::string host;
    int port = 1883;
    bool tls = false;
};
// None when `url` is not mqtt://HOST[:PORT] or mqtts://HOST[:PORT] (8883 by default).
std::optional<BrokerAddress> BrokerAddressOf(const std::string& url);

struct ListenAddress {
    std::string host;  // the loopback unless another address was named
    int port = 0;
};
// "9101", ":9101", "127.0.0.1:9101", "[::1]:9101", "0.0.0.0:9101"; none when it is none of these forms.
std::optional<ListenAddress> ListenAddressOf(const std::string& text);

struct BrokerLogin {
    std::string user, password;  // user "" for none
};
// The first line of a password file, "USER:PASSWORD" (the password may hold
// colons); none when there is no colon.
std::optional<BrokerLogin> LoginOfLine(std::string line);
