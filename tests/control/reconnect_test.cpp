// After the device went away the program watches for it to come back and
// connects again by itself, until the user takes over.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "control/connection.h"
#include "control/refresh_scheduling.h"
#include "interfaces/control_names.h"
#include "tests/fakes/user_actions.h"

namespace {

using ::testing::HasSubstr;

// Connected to COM3 at 19200 bit/s with auto-refresh on; then the adapter is unplugged.
class Reconnect : public ::testing::Test {
protected:
    // Index 2 of the port list and index 4 of the baud list select COM3 and 19200. The connect and
    // the auto-refresh click come before the loss, so both are in place when it happens.
    Reconnect() {
        t.window.SetSelectedIndex(control::kPortNumber, 2);
        t.window.SetSelectedIndex(control::kBaudRate, 4);
        Connect(t);
        t.window.SetChecked(control::kAutoRefreshBox, true);
        OnAutoRefreshClicked(t.host);
        // From here every open fails, so the device looks unplugged until a test sets opens again.
        t.port.opens = false;
        OnDeviceLost(t.host);
    }
    std::string ToolTip() const { return t.window.At(control::kLamp).toolTip; }
    TestHost t;
};

}  // namespace

TEST_F(Reconnect, TheLossStartsAWatchOfOnceASecond) {
    EXPECT_EQ(t.window.Caption(control::kConnectButton), kConnectCaption);
    EXPECT_EQ(t.window.Colour(control::kLamp), LampGray);
    // A period of 1000 ms makes the reconnect timer tick once a second.
    EXPECT_EQ(t.window.Period(control::kReconnectTimer), 1000);
    EXPECT_THAT(ToolTip(), HasSubstr("connected again by itself when it comes back"));
}

TEST_F(Reconnect, WhileTheDeviceIsAwayNothingChanges) {
    const int opens = t.port.openCalls;
    OnReconnectTimer(t.host);
    OnReconnectTimer(t.host);
    // Each tick tries exactly one open.
    EXPECT_EQ(t.port.openCalls, opens + 2);
    EXPECT_EQ(t.window.Caption(control::kConnectButton), kConnectCaption);
    EXPECT_EQ(t.window.Colour(control::kLamp), LampGray);
    EXPECT_EQ(t.window.Period(control::kReconnectTimer), 1000);
}

TEST_F(Reconnect, WhenItComesBackTheSameLineOpensAndAutoRefreshResumes) {
    t.window.SetSelectedIndex(control::kBaudRate, 0);  // a later change of the list does not matter
    t.port.opens = true;
    // Zeroed so the checks below see only what the reconnect itself opened with.
    t.port.portNumber = t.port.baudRate = 0;
    // A fixed clock makes the time in the tooltip predictable.
    t.host.now = [] { return std::chrono::system_clock::from_time_t(1700000000); };
    OnReconnectTimer(t.host);
    // The line reopened is the one that was lost, COM3 at 19200, not the list's current choice.
    EXPECT_EQ(t.port.portNumber, 3);
    EXPECT_EQ(t.port.baudRate, 19200);
    EXPECT_EQ(t.window.Caption(control::kConnectButton), kDisconnectCaption);
    EXPECT_EQ(t.window.Colour(control::kLamp), LampGreen);
    EXPECT_TRUE(t.window.Checked(control::kAutoRefreshBox));
    EXPECT_EQ(t.window.Period(control::kAutoRefreshTimer), 3000);
    // Period 0: the reconnect timer stops once connected.
    EXPECT_EQ(t.window.Period(control::kReconnectTimer), 0);
    EXPECT_THAT(ToolTip(), HasSubstr("Connected again by itself at " +
                                     ClockText(std::chrono::system_clock::from_time_t(1700000000))));
}

TEST(ReconnectWithoutRefresh, LeavesAutoRefreshOffWhenItWasOff) {
    // A fresh TestHost connects with auto-refresh left off.
    TestHost t;
    Connect(t);
    OnDeviceLost(t.host);
    OnReconnectTimer(t.host);
    EXPECT_EQ(t.window.Caption(control::kConnectButton), kDisconnectCaption);
    EXPECT_FALSE(t.window.Checked(control::kAutoRefreshBox));
    EXPECT_EQ(t.window.Period(control::kAutoRefreshTimer), 0);
}

TEST_F(Reconnect, AClickOnConnectEndsTheWatch) {
    OnConnectClicked(t.host);  // the user connects (and it fails: the device is away)
    // A connect by the user ends the watch even when that connect fails.
    EXPECT_EQ(t.window.Period(control::kReconnectTimer), 0);
    t.port.opens = true;
    OnConnectClicked(t.host);  // disconnects the failed open
    OnReconnectTimer(t.host);  // a tick already queued
    // The tick after the user's disconnect must not connect again.
    EXPECT_EQ(t.window.Caption(control::kConnectButton), kConnectCaption);
}

TEST_F(Reconnect, AnotherCOMNumberEndsTheWatch) {
    // Choosing another port hands control to the user.
    t.window.SetSelectedIndex(control::kPortNumber, 4);
    t.port.opens = true;
    const int opens = t.port.openCalls;
    OnReconnectTimer(t.host);
    // No open is tried on either port.
    EXPECT_EQ(t.port.openCalls, opens);
    EXPECT_EQ(t.window.Period(control::kReconnectTimer), 0);
    EXPECT_EQ(t.window.Caption(control::kConnectButton), kConnectCaption);
}

TEST(ReconnectAfterDisconnect, AClickOnDisconnectStartsNoWatch) {
    TestHost t;
    Connect(t);
    // This click disconnects; a loss the user chose starts no watch.
    OnConnectClicked(t.host);
    EXPECT_EQ(t.window.Period(control::kReconnectTimer), 0);
    OnReconnectTimer(t.host);
    EXPECT_EQ(t.window.Caption(control::kConnectButton), kConnectCaption);
}
