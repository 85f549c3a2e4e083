// The publisher's addresses and login as a person writes them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "control/publish_addresses.h"

namespace {

TEST(BrokerAddress, MqttAndMqttsUrlsWithTheirDefaultPorts) {
    struct Case {
        const char* url;
        const char* host;
        int port;
        bool tls;
    };
    for (const Case& c : {Case{"mqtt://broker.lan", "broker.lan", 1883, false},
                          Case{"mqtt://127.0.0.1:18830", "127.0.0.1", 18830, false},
                          Case{"mqtts://broker.lan", "broker.lan", 8883, true},
                          Case{"mqtts://localhost:8884/", "localhost", 8884, true},
                          Case{"mqtt://[::1]", "::1", 1883, false}, Case{"mqtt://[::1]:18831", "::1", 18831, false}}) {
        const std::optional<BrokerAddress> address = BrokerAddressOf(c.url);
        ASSERT_TRUE(address) << c.url;
        EXPECT_EQ(address->host, c.host) << c.url;
        EXPECT_EQ(address->port, c.port) << c.url;
        EXPECT_EQ(address->tls, c.tls) << c.url;
    }
    for (const char* bad :
         {"", "broker.lan", "http://broker.lan", "mqtt://", "mqtt://host:0", "mqtt://host:65536", "mqtt://host:x",
          "mqtt://user@host", "mqtt://host/topic", "mqtt://[::1", "mqtt://[::1]x", "mqtt://::1"}) {
        EXPECT_EQ(BrokerAddressOf(bad), std::nullopt) << bad;
    }
}

TEST(ListenAddress, TheLoopbackUnlessAnotherAddressIsNamed) {
    struct Case {
        const char* text;
        const char* host;
        int port;
    };
    for (const Case& c : {Case{"9101", "127.0.0.1", 9101}, Case{":9101", "127.0.0.1", 9101},
                          Case{"127.0.0.1:9101", "127.0.0.1", 9101}, Case{"[::1]:9101", "::1", 9101},
                          Case{"0.0.0.0:80", "0.0.0.0", 80}, Case{"192.0.2.5:9101", "192.0.2.5", 9101}}) {
        const std::optional<ListenAddress> address = ListenAddressOf(c.text);
        ASSERT_TRUE(address) << c.text;
        EXPECT_EQ(address->host, c.host) << c.text;
        EXPECT_EQ(address->port, c.port) << c.text;
    }
    for (const char* bad : {"", "host", "host:", "1.2.3.4:70000", "9101x", "[::1]", "::1:9101"}) {
        EXPECT_EQ(ListenAddressOf(bad), std::nullopt) << bad;
    }
}

TEST(BrokerLogin, FirstLineIsUserColonPasswordAndThePasswordMayHoldColons) {
    const std::optional<BrokerLogin> login = LoginOfLine("meter:se:cr:et\r\n");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->user, "meter");
    EXPECT_EQ(login->password, "se:cr:et");
    EXPECT_EQ(LoginOfLine("no colon here"), std::nullopt);
}

}  // namespace
