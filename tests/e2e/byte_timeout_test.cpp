// A meter whose third reply stops after half of its bytes and goes on after a
// pause: a pause shorter than the byte timeout leaves the reply whole and
// shown; a longer one ends it as cut short, and the table never shows it.
#include <algorithm>
#include <gtest/gtest.h>

#include "tests/e2e/end_to_end_fixture.h"

namespace {

struct PauseCase {
    const char* name;
    const char* stallMs;      // the meter's pause in the middle of the reply
    const char* byteTimeout;  // [Line] ByteTimeoutMs; nullptr for none stored (50 ms)
    bool whole;
};

void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.name; }

constexpr PauseCase kPauses[] = {
    {"shorter_than_the_default", "5", nullptr, true},
    {"longer_than_the_default", "300", nullptr, false},
    {"shorter_than_the_stored_one", "300", "600", true},
};

class EndToEndPause : public EndToEndTest, public testing::WithParamInterface<PauseCase> {};

TEST_P(EndToEndPause, KeepsTheReplyWholeWithinTheByteTimeoutAndEndsItAfter) {
    const PauseCase& c = GetParam();
    StartMeter({"--stall", "3", "--stall-ms", c.stallMs});
    if (c.byteTimeout != nullptr) Store("Line/ByteTimeoutMs", c.byteTimeout);
    StartProgram();
    Connect();
    // Time for the pause and the rest of the reply before the next poll.
    TurnOnAutoRefresh("1");

    ASSERT_TRUE(WaitFor([&] { return Replies().size() >= 3; }));
    ASSERT_EQ(Reply(3).faults, "stall");
    ASSERT_TRUE(WaitFor([&] { return TableShows(4); }, 8000)) << "rejected " << RejectedReplies();
    const bool shown = std::find(seen_.begin(), seen_.end(), Reply(3).values) != seen_.end();
    EXPECT_EQ(shown, c.whole);
    if (c.whole) {
        EXPECT_EQ(RejectedReplies(), 0);
    } else {
        // Its first half cut short; its second half, late, may be counted too.
        EXPECT_GE(RejectedReplies(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(ThirdReply, EndToEndPause, testing::ValuesIn(kPauses),
                         [](const testing::TestParamInfo<PauseCase>& info) { return std::string(info.param.name); });

}  // namespace
