#include <array>
#include <chrono>
#include <cstdint>
#include <numeric>

#include <gtest/gtest.h>

#include "pacing.h"

namespace {

using std::chrono::nanoseconds;

struct PaceCase {
    const char* name;
    Pace pace;
    nanoseconds last_byte_out;  // after the start of a 105-byte read reply
};

void PrintTo(const PaceCase& c, std::ostream* os) { *os << c.name; }

class MeterSimPace : public testing::TestWithParam<PaceCase> {};

TEST_P(MeterSimPace, AReadReplyTakesItsWireTime) {
    EXPECT_EQ(byte_done_after(104, GetParam().pace), GetParam().last_byte_out);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, MeterSimPace,
    testing::Values(PaceCase{"At9600", {9600, false}, nanoseconds(109'375'000)},    // 1050 bits / 9600
                    PaceCase{"At2400", {2400, false}, nanoseconds(437'500'000)},    // 1050 bits / 2400
                    PaceCase{"At115200", {115200, false}, nanoseconds(9'114'583)},  // 1050 bits / 115200
                    PaceCase{"Unpaced", {0, false}, nanoseconds(0)},
                    PaceCase{"UnpacedWithGaps", {0, true}, nanoseconds(104'000'000)},  // 104 pauses of 1 ms
                    PaceCase{"At9600WithGaps", {9600, true}, nanoseconds(213'375'000)}),
    [](const auto& info) { return std::string(info.param.name); });

std::array<std::uint8_t, 105> reply_bytes() {
    std::array<std::uint8_t, 105> bytes{};
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    return bytes;
}

const Clock::time_point t0 = Clock::time_point() + std::chrono::hours(1);
constexpr Pace k9600{9600, false};

TEST(MeterSimOutbox, EachByteLeavesWhenItsLastBitWouldHave) {
    Outbox box;
    queue_bytes(box, reply_bytes(), t0, k9600);
    EXPECT_TRUE(take_due(box, t0).empty());
    // Byte 47 ends exactly 48 byte times = 50 ms in.
    EXPECT_EQ(take_due(box, t0 + nanoseconds(49'999'999)).size(), 47u);
    std::vector<std::uint8_t> next = take_due(box, t0 + nanoseconds(50'000'000));
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0], 47);
    EXPECT_EQ(take_due(box, t0 + nanoseconds(109'374'999)).size(), 56u);
    EXPECT_EQ(take_due(box, t0 + nanoseconds(109'375'000)).size(), 1u);
    EXPECT_TRUE(box.pending.empty());
}

TEST(MeterSimOutbox, ALateWakeUpSendsWhatFellDueAndKeepsThePaceAfter) {
    Outbox box;
    queue_bytes(box, reply_bytes(), t0, k9600);
    // 20 ms late for the first byte: all bytes due by then go together...
    EXPECT_EQ(take_due(box, t0 + nanoseconds(21'000'000)).size(), 20u);
    // ...and the rest keep their times from the start of the reply.
    EXPECT_EQ(box.pending.back().due, t0 + nanoseconds(109'375'000));
}

TEST(MeterSimOutbox, AnswersQueuedWhileTheLineIsBusyFollowInOrder) {
    Outbox box;
    const std::array<std::uint8_t, 8> echo{};  // the size of a write's echo
    queue_bytes(box, reply_bytes(), t0, k9600);
    queue_bytes(box, echo, t0 + nanoseconds(10'000'000), k9600);  // arrives 10 ms into the reply
    ASSERT_EQ(box.pending.size(), 113u);
    EXPECT_EQ(box.pending[105].due, t0 + nanoseconds(109'375'000 + 1'041'666));
    EXPECT_EQ(box.pending.back().due, t0 + nanoseconds(109'375'000 + 8'333'333));

    // Once the line is idle, the next answer starts when it is queued.
    take_due(box, t0 + std::chrono::seconds(1));
    queue_bytes(box, echo, t0 + std::chrono::seconds(2), k9600);
    EXPECT_EQ(box.pending.front().due, t0 + std::chrono::seconds(2) + nanoseconds(1'041'666));
}

TEST(MeterSimOutbox, UnpacedBytesAreDueAtOnceAndTakeAllEmptiesTheBox) {
    Outbox box;
    queue_bytes(box, reply_bytes(), t0, Pace{});
    EXPECT_EQ(take_due(box, t0).size(), 105u);

    queue_bytes(box, reply_bytes(), t0, k9600);
    std::vector<std::uint8_t> all = take_all(box);
    EXPECT_EQ(all.size(), 105u);
    EXPECT_EQ(all.back(), 104);
    EXPECT_TRUE(box.pending.empty());
}

}  // namespace
