// Changing a register through the list editor, down to the meter and back.
#include <gtest/gtest.h>

#include "interfaces/control_names.h"
#include "tests/e2e/end_to_end_fixture.h"

namespace {

class EndToEndEditing : public EndToEndTest {
protected:
    void SetUp() override {
        StartMeter({});
        StartProgram();
        Connect();
        Click(control::kReadButton);
        ASSERT_TRUE(WaitFor([&] { return TableShows(1); }));
    }

    // The first reply the meter built after its `index`-th write.
    std::optional<TracedReply> ReplyAfterWrite(size_t index) {
        if (Writes().size() <= index) return std::nullopt;
        const unsigned long after = Writes()[index].afterReply;
        for (const TracedReply& reply : Replies()) {
            if (reply.n > after) return reply;
        }
        return std::nullopt;
    }
};

TEST_F(EndToEndEditing, EditedValueReachesTheMeterAndIsReadBack) {
    constexpr int kLowVoltage = 0x0D;  // a setting the meter never changes by itself
    ASSERT_NE(Reply(1).values[kLowVoltage], 455);
    EditRow(kLowVoltage, "455");

    ASSERT_TRUE(WaitFor([&] { return !Writes().empty(); }));
    EXPECT_EQ(Writes()[0].address, kLowVoltage);
    EXPECT_EQ(Writes()[0].value, 455);
    // The read-back after the edit shows what the meter now holds.
    ASSERT_TRUE(WaitFor([&] {
        const std::optional<TracedReply> back = ReplyAfterWrite(0);
        return back && TableShows(back->n);
    }));
    EXPECT_EQ(ReplyAfterWrite(0)->values[kLowVoltage], 455);
    EXPECT_EQ(Cell(kLowVoltage, 0), "00455");
    EXPECT_EQ(Cell(kLowVoltage, 1), "45.5V");

    // It keeps the value: a later read finds it again.
    const unsigned long last = Replies().back().n;
    Click(control::kReadButton);
    ASSERT_TRUE(WaitFor([&] { return TableShows(last + 1); }));
    EXPECT_EQ(Reply(last + 1).values[kLowVoltage], 455);
    EXPECT_EQ(RejectedReplies(), 0);
}

TEST_F(EndToEndEditing, NewSlaveAddressIsFollowedByTheNextReads) {
    EditRow(0, "7");

    ASSERT_TRUE(WaitFor([&] { return !Writes().empty(); }));
    EXPECT_EQ(Writes()[0].address, 0);
    EXPECT_EQ(Writes()[0].value, 7);
    EXPECT_EQ(window().CurrentText(control::kDeviceId), "7");
    // The meter answers only to 7 now, so a table from after the write was read at 7.
    ASSERT_TRUE(WaitFor([&] {
        const std::optional<TracedReply> back = ReplyAfterWrite(0);
        return back && TableShows(back->n);
    }));
    EXPECT_EQ(Cell(0, 0), "00007");

    const unsigned long last = Replies().back().n;
    Click(control::kReadButton);
    EXPECT_TRUE(WaitFor([&] { return TableShows(last + 1); }));
}

}  // namespace
