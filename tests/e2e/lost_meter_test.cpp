// The meter's process dies while the program is connected to it.
#include <csignal>
#include <gtest/gtest.h>

#include "interfaces/control_names.h"
#include "tests/e2e/end_to_end_fixture.h"

namespace {

using EndToEndLostMeter = EndToEndTest;

TEST_F(EndToEndLostMeter, ShowsTheDeviceLostAndConnectsAgainOnceItIsBack) {
    StartMeter({});
    StartProgram();
    Connect();
    Click(control::kReadButton);
    ASSERT_TRUE(WaitFor([&] { return TableShows(1); }));

    ASSERT_TRUE(meter_->Stop(SIGKILL));
    ASSERT_TRUE(WaitFor([&] { return window().Caption(control::kConnectButton) == "联机"; }));
    EXPECT_EQ(window().Colour(control::kLamp), LampGray);
    EXPECT_NE(LampToolTip().find("Lost"), std::string::npos) << LampToolTip();
    const RegisterValues lastShown = Reply(1).values;

    // Another meter on the same link, with other measurements.
    StartMeter({"--seed", "2"});
    Connect();
    Click(control::kReadButton);
    ASSERT_TRUE(WaitFor([&] { return TableShows(1) && Shown() != lastShown; }));
    EXPECT_EQ(RejectedReplies(), 0);
}

}  // namespace
