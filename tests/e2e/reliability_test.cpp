// Left polling against a meter that goes silent, answers for another
// address, repeats itself or is sent edits that change nothing: the table
// never shows a value that is not the answer to our request, nothing is
// written that nobody typed, and the polling keeps going by itself.
#include <algorithm>
#include <gtest/gtest.h>

#include "interfaces/control_names.h"
#include "tests/e2e/end_to_end_fixture.h"

namespace {

using EndToEndReliability = EndToEndTest;

bool Contains(const std::vector<RegisterValues>& tables, const RegisterValues& table) {
    return std::find(tables.begin(), tables.end(), table) != tables.end();
}

// Every table the user saw was carried whole by a reply the meter marks as fine.
void ExpectOnlyWholeRepliesShown(const std::vector<RegisterValues>& seen, const std::vector<TracedReply>& replies) {
    std::vector<RegisterValues> whole;
    for (const TracedReply& reply : replies) {
        if (CarriesWholeReply(reply)) whole.push_back(reply.values);
    }
    for (const RegisterValues& shown : seen) EXPECT_TRUE(Contains(whole, shown));
}

TEST_F(EndToEndReliability, AMeterSilentForSomeRequestsIsPolledUntilItAnswersAgain) {
    StartMeter({"--silent-from", "3", "--silent-count", "3"});
    StartProgram();
    Connect();
    TurnOnAutoRefresh("0.2");
    ASSERT_TRUE(WaitFor([&] { return TableShows(2); }));
    // Three requests go unanswered, each given 1118 ms at 9600 bit/s; then
    // the next tick after the last timeout must bring the table back.
    ASSERT_TRUE(WaitFor([&] { return LampToolTip().find("not answering") != std::string::npos; }, 3000))
        << LampToolTip();
    ASSERT_TRUE(WaitFor([&] { return Replies().size() >= 6; }, 3 * 1118 + 3 * 200 + 2000));
    ASSERT_TRUE(WaitFor([&] { return TableShows(6); }, 1118 + 200 + 1000));
    EXPECT_EQ(LampToolTip().find("not answering"), std::string::npos) << LampToolTip();
    ExpectOnlyWholeRepliesShown(seen_, Replies());
}

TEST_F(EndToEndReliability, AutoRefreshKeepsGoingAfterTheModeSwitchCommand) {
    StartMeter({});
    StartProgram();
    Connect();
    Click(control::kModeSwitchButton);  // draws no Modbus answer
    TurnOnAutoRefresh("0.2");
    ASSERT_TRUE(WaitFor([&] { return TableShows(2); }, 1118 + 3000));
}

TEST_F(EndToEndReliability, RepliesFromAnotherAddressAndUnaskedOnesAreNotShown) {
    StartMeter({"--foreign", "3", "--unsolicited", "4"});
    StartProgram();
    Connect();
    TurnOnAutoRefresh("0.2");
    ASSERT_TRUE(WaitFor([&] { return TableShows(7); }));
    ASSERT_GE(Replies().size(), 7u);
    EXPECT_EQ(Reply(3).faults, "foreign");
    EXPECT_FALSE(Contains(seen_, Reply(3).values)) << "another meter's reply was shown";
    EXPECT_GE(RejectedReplies(), 2) << "the foreign reply and the unasked copy are ignored";
    ExpectOnlyWholeRepliesShown(seen_, Replies());
}

TEST_F(EndToEndReliability, EditsThatTypeNothingNewSendNothingOnTheLine) {
    StartMeter({"--freeze"});
    StartProgram();
    Connect();
    Click(control::kReadButton);
    ASSERT_TRUE(WaitFor([&] { return TableShows(1); }));

    EditRow(9, "");                                               // cleared and confirmed
    ASSERT_TRUE(WaitFor([&] { return Replies().size() >= 2; }));  // the read-back still runs
    const std::string shown = Cell(9, 0);
    EditRow(9, shown.c_str());  // F2 and Enter: the title it began with
    ASSERT_TRUE(WaitFor([&] { return Replies().size() >= 3; }));
    EXPECT_TRUE(Writes().empty()) << Writes().size() << " writes reached the meter";
}

}  // namespace
