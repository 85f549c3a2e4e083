#include "control/port_address.h"

#include <gtest/gtest.h>

#include "messages/messages.h"
#include "tests/fakes/fake_settings_store.h"
#include "tests/support/language_scope.h"

namespace {

TEST(PortAddress, NamesHostPortAndFraming) {
    struct Case {
        const char* text;
        NetworkFraming framing;
        const char* host;
        int port;
    };
    const Case cases[] = {
        {"tcp://192.0.2.10:4001", NetworkFraming::Rtu, "192.0.2.10", 4001},
        {"modbus-tcp://192.0.2.10:502", NetworkFraming::ModbusTcp, "192.0.2.10", 502},
        {"tcp://[::1]:4001", NetworkFraming::Rtu, "::1", 4001},
        {"modbus-tcp://[fe80::1%eth0]:1", NetworkFraming::ModbusTcp, "fe80::1%eth0", 1},
        {"tcp://serial-server.local:65535", NetworkFraming::Rtu, "serial-server.local", 65535},
    };
    for (const Case& c : cases) {
        std::string problem;
        const std::optional<PortAddress> address = ParsePortAddress(c.text, problem);
        ASSERT_TRUE(address) << c.text << ": " << problem;
        EXPECT_EQ(address->framing, c.framing) << c.text;
        EXPECT_EQ(address->host, c.host) << c.text;
        EXPECT_EQ(address->port, c.port) << c.text;
    }
}

TEST(PortAddress, RefusesIncompleteAddressesSayingWhatIsMissing) {
    const LanguageScope english(Language::English);
    struct Case {
        const char* text;
        const char* said;
    };
    const Case cases[] = {
        {"tcp://", "names no host: write tcp://HOST:PORT"},
        {"tcp://:4001", "names no host"},
        {"tcp://host", "names no port: add it after a colon, e.g. tcp://host:4001"},
        {"tcp://host:", "names no port"},
        {"tcp://[::1]", "names no port: add it after a colon, e.g. tcp://[::1]:4001"},
        {"tcp://host:0", "the port must be a number from 1 to 65535"},
        {"tcp://host:70000", "the port must be a number from 1 to 65535"},
        {"tcp://host:-1", "the port must be a number"},
        {"tcp://host:40x", "the port must be a number"},
        {"tcp://host:4001/", "the port must be a number"},
        {"tcp://[::1]4001", "the port must be a number"},
        {"modbus-tcp://[::1", "write an IPv6 address in brackets, e.g. modbus-tcp://[::1]:4001"},
        {"tcp://[]:4001", "write an IPv6 address in brackets"},
        {"tcp://::1:4001", "write an IPv6 address in brackets"},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_EQ(ParsePortAddress(c.text, problem), std::nullopt) << c.text;
        EXPECT_NE(problem.find(c.said), std::string::npos) << c.text << ": " << problem;
    }
}

TEST(PortAddress, OnlyTheTwoSchemesAreNetworkPorts) {
    for (const char* port : {"tcp://h:1", "modbus-tcp://h:1", "tcp://"}) EXPECT_TRUE(IsNetworkPort(port)) << port;
    for (const char* port : {"COM5", "/dev/ttyUSB0", "udp://h:1", "TCP://h:1", "tcp:/h:1", "./tcp://x"}) {
        EXPECT_FALSE(IsNetworkPort(port)) << port;
    }
}

TEST(MappedPort, WhatTheSettingsMapTheComNumberTo) {
    FakeSettingsStore store;
    store.values = {{"Software\\QAVN_30517\\Ports\\COM5", "tcp://192.0.2.10:4001"},
                    {"Software\\QAVN_30517\\Ports\\COM6", ""},
                    {"Software\\QAVN_30517\\Ports\\COM12", "/dev/pts/7"}};
    const struct {
        int port;
        const char* path;
    } cases[] = {{5, "tcp://192.0.2.10:4001"}, {12, "/dev/pts/7"}, {6, ""}, {7, ""}, {1, ""}};
    for (const auto& c : cases) {
        const PortDevice mapped = MappedPort(c.port, store);
        EXPECT_EQ(mapped.path, c.path) << "COM" << c.port;
        // Unmapped is no problem: the front-end's own device follows.
        EXPECT_EQ(mapped.problem, "") << "COM" << c.port;
    }
}

// A mapping that cannot be read could point anywhere.
TEST(MappedPort, NoneWithTheReasonWhenTheSettingsCannotBeRead) {
    FakeSettingsStore store;
    store.values = {{"Software\\QAVN_30517\\Ports\\COM5", "tcp://192.0.2.10:4001"}};
    store.readProblem = "the settings file is damaged";
    const PortDevice mapped = MappedPort(5, store);
    EXPECT_EQ(mapped.path, "");
    EXPECT_EQ(mapped.problem, "the settings file is damaged");
}

TEST(PortToolTip, NamesWhatTheSelectedNumberOpensOrWhyNothing) {
    const LanguageScope english(Language::English);
    EXPECT_EQ(PortToolTip(5, {"tcp://192.0.2.10:4001", {}}), "COM5 opens tcp://192.0.2.10:4001.");
    EXPECT_EQ(PortToolTip(3, {"\\\\.\\COM3", {}}), "COM3 opens \\\\.\\COM3.");
    EXPECT_EQ(PortToolTip(2, {{}, "no device"}), "COM2: no device");
    EXPECT_EQ(PortToolTip(std::nullopt, {}), Say(Message::NoPortSelected));
}

}  // namespace
