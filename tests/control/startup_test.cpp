#include "control/startup.h"

#include <gtest/gtest.h>

#include "interfaces/control_names.h"
#include "tests/fakes/test_host.h"

TEST(Startup, WindowCreatedPreparesTheMapAndRestoresTheChoicesOnly) {
    TestHost t(false);
    t.link().writePending = 1;
    t.link().receivePaused = 1;
    t.store.values[std::string(kModbusComPath)] = "4";
    OnWindowCreated(t.host);

    EXPECT_TRUE(t.window.visualStyles);
    EXPECT_EQ(t.link().writePending, 0);
    EXPECT_EQ(t.link().receivePaused, 0);
    EXPECT_EQ(t.host.registerMap.size(), 50u);
    EXPECT_EQ(t.window.CurrentText(control::kPortNumber), "5");
    EXPECT_EQ(t.window.CurrentText(control::kDeviceId), "1");
    EXPECT_EQ(t.window.CurrentText(control::kBaudRate), "9600");

    // Nothing happens on the line or in the window until the user acts.
    EXPECT_EQ(t.port.openCalls, 0);
    EXPECT_TRUE(t.port.sent.empty());
    EXPECT_TRUE(t.store.writes.empty());
    EXPECT_TRUE(t.window.rows.empty());
    EXPECT_EQ(t.window.Colour(control::kLamp), 0u);
    EXPECT_EQ(t.window.Caption(control::kConnectButton), "联机");
    EXPECT_EQ(t.window.Period(control::kAutoRefreshTimer), 0);
    EXPECT_EQ(t.window.Period(control::kPostEditTimer), 0);
}

TEST(Startup, GlobalsStartEmptyAndAreReleasedAtTheEnd) {
    LinkState link;
    link.requestFrame = Bytes{1, 2};
    InitGlobals(link);
    EXPECT_FALSE(link.requestFrame.has_value());
    EXPECT_TRUE(link.crcInput.empty());
    link.crcInput = {1, 2};
    FreeGlobals(link);
    EXPECT_TRUE(link.crcInput.empty());
}
