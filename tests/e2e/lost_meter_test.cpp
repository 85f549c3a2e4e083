// The meter's process dies while the program is connected to it.
#include <csignal>
#include <gtest/gtest.h>

#include "interfaces/control_names.h"
#include "tests/e2e/end_to_end_fixture.h"

namespace {

using EndToEndLostMeter = EndToEndTest;

TEST_F(EndToEndLostMeter, ShowsTheDeviceLostAndConnectsAgainByItselfOnceItIsBack) {
    StartMeter({});
    StartProgram();
    Connect();
    TurnOnAutoRefresh("0.2");
    ASSERT_TRUE(WaitFor([&] { return TableShows(1); }));

    ASSERT_TRUE(meter_->Stop(SIGKILL));
    ASSERT_TRUE(WaitFor([&] { return window().Caption(control::kConnectButton) == "联机"; }));
    EXPECT_EQ(window().Colour(control::kLamp), LampGray);
    EXPECT_NE(LampToolTip().find("Lost"), std::string::npos) << LampToolTip();
    const RegisterValues lastShown = *Shown();

    // Another meter on the same link, with other measurements: no click needed.
    StartMeter({"--seed", "2"});
    ASSERT_TRUE(WaitFor([&] { return window().Caption(control::kConnectButton) == "断开"; }));
    EXPECT_NE(LampToolTip().find("Connected again by itself"), std::string::npos) << LampToolTip();
    EXPECT_TRUE(window().Checked(control::kAutoRefreshBox)) << "auto-refresh was on before the loss";
    ASSERT_TRUE(WaitFor([&] { return TableShows(2) && Shown() != lastShown; }));
    EXPECT_EQ(RejectedReplies(), 0);
}

TEST_F(EndToEndLostMeter, AClickOnConnectWhileWaitingEndsTheWatch) {
    StartMeter({});
    StartProgram();
    Connect();
    ASSERT_TRUE(meter_->Stop(SIGKILL));
    ASSERT_TRUE(WaitFor([&] { return window().Caption(control::kConnectButton) == "联机"; }));
    Click(control::kConnectButton);  // fails: nothing on the link
    Click(control::kConnectButton);  // the user gives up for now
    ASSERT_EQ(window().Caption(control::kConnectButton), "联机");

    StartMeter({});
    EXPECT_FALSE(WaitFor([&] { return window().Caption(control::kConnectButton) == "断开"; }, 2500))
        << "the program connected by itself after the user had taken over";
}

}  // namespace
