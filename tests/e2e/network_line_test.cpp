// The window on a COM number mapped to a network address.
#include <QComboBox>
#include <gtest/gtest.h>

#include "interfaces/control_names.h"
#include "tests/e2e/end_to_end_fixture.h"

namespace {

class EndToEndNetwork : public EndToEndTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EndToEndNetwork, ReadsTheMeterThroughTheMappedAddressAndTheTooltipNamesIt) {
    // The parameter, "--tcp" or "--modbus-tcp", picks the simulator's line, and port 0 is given;
    // the test then takes the real address from meter_->Where() rather than assuming one.
    meterPlace_ = {GetParam(), "127.0.0.1:0"};
    StartMeter({});
    StartProgram();
    const std::string where = meter_->Where().toStdString();
    // The port selector's tooltip has to contain that address as a substring.
    EXPECT_NE(window().Control<QComboBox>(control::kPortNumber).toolTip().toStdString().find(where), std::string::npos);
    Connect();
    // Two reads on one connection: the table must show reply 1, then reply 2.
    for (unsigned long reply = 1; reply <= 2; ++reply) {
        Click(control::kReadButton);
        ASSERT_TRUE(WaitFor([&] { return TableShows(reply); })) << "reply " << reply;
    }
    EXPECT_EQ(RejectedReplies(), 0);
}

INSTANTIATE_TEST_SUITE_P(Lines, EndToEndNetwork, ::testing::Values("--tcp", "--modbus-tcp"), [](const auto& info) {
    // substr(2) drops the leading "--", so "tcp" gives "Tcp" and anything else gives "ModbusTcp".
    return std::string(info.param).substr(2) == "tcp" ? "Tcp" : "ModbusTcp";
});

using EndToEndDroppedConnection = EndToEndTest;

TEST_F(EndToEndDroppedConnection, IsALostDeviceAndTheWindowConnectsAgain) {
    meterPlace_ = {"--tcp", "127.0.0.1:0"};
    StartMeter({"--drop-after", "1"});
    StartProgram();
    Connect();
    Click(control::kReadButton);
    ASSERT_TRUE(WaitFor([&] { return TableShows(1); }));
    // The lamp first has to leave green, which shows the drop was seen. Only then may it turn
    // green again, within 15000 ms. Waiting for green alone could pass before the drop.
    ASSERT_TRUE(WaitFor([&] { return window().Colour(control::kLamp) != LampGreen; })) << LampToolTip();
    ASSERT_TRUE(WaitFor([&] { return window().Colour(control::kLamp) == LampGreen; }, 15000)) << LampToolTip();
    Click(control::kReadButton);
    EXPECT_TRUE(WaitFor([&] { return TableShows(2); }));
}

}  // namespace
