// Reading the meter's registers over the line, once and by auto-refresh.
#include <QTimer>
#include <gtest/gtest.h>

#include "interfaces/control_names.h"
#include "tests/e2e/end_to_end_fixture.h"
#include "tests/e2e/expected_rows.h"

namespace {

using EndToEndReading = EndToEndTest;

// Reads once and checks each table row against the meter's first reply, the one this read
// produced.
TEST_F(EndToEndReading, ReadShowsTheMetersRegistersDecoded) {
    StartMeter({});
    StartProgram();
    Connect();
    Click(control::kReadButton);
    ASSERT_TRUE(WaitFor([&] { return TableShows(1); }));

    const RegisterValues& values = Reply(1).values;
    // Row a is taken to hold register a; columns 0, 2 and 3 depend only on the raw value and
    // address, and column 1 is checked below.
    for (int a = 0; a < 50; ++a) {
        SCOPED_TRACE("register " + std::to_string(a));
        const std::uint16_t value = values[static_cast<size_t>(a)];
        EXPECT_EQ(Cell(a, 0), ExpectedTitle(value));
        EXPECT_EQ(Cell(a, 2), ExpectedBytes(value));
        EXPECT_EQ(Cell(a, 3), ExpectedAddress(a));
    }
    // Column 1 holds the decoded text, checked only for the registers ExpectedDecodedValues lists.
    for (const ExpectedCell& expected : ExpectedDecodedValues(values)) {
        EXPECT_EQ(Cell(expected.address, 1), expected.text) << "register " << expected.address;
    }
    // The meter starts out discharging, so the current shows its sign.
    EXPECT_EQ(Cell(0x04, 1).front(), '-');
    EXPECT_EQ(window().Colour(control::kLamp), LampGreen);
    EXPECT_EQ(RejectedReplies(), 0);
}

TEST_F(EndToEndReading, AutoRefreshFollowsTheChangingValuesReplyByReply) {
    StartMeter({});
    StartProgram();
    Connect();
    TurnOnAutoRefresh("0.2");
    // The entered "0.2" seconds must become a 200 ms timer interval.
    EXPECT_EQ(window().Control<QTimer>(control::kAutoRefreshTimer).interval(), 200);
    ASSERT_TRUE(WaitFor([&] { return TableShows(6); }));

    // Every reply shown, in the order they came, none skipped and none repeated.
    ASSERT_EQ(seen_.size(), 6u);
    // Snapshot n must equal reply n, so a lost, reordered or repeated reply fails here.
    for (unsigned long n = 1; n <= 6; ++n) EXPECT_EQ(seen_[n - 1], Reply(n).values) << "reply " << n;
    // Without changing values the order check above would prove nothing.
    EXPECT_NE(seen_.front(), seen_.back());
    for (const ExpectedCell& expected : ExpectedDecodedValues(Reply(6).values)) {
        EXPECT_EQ(Cell(expected.address, 1), expected.text) << "register " << expected.address;
    }
    EXPECT_EQ(RejectedReplies(), 0);
}

}  // namespace
