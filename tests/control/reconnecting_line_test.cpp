#include "control/reconnecting_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/fakes/fake_serial_line.h"

namespace {

// Time passes only by waiting, and by opening when a try takes long; a stop
// is asked once the clock reaches stopAtMs.
class FakePollClock final : public PollClock {
public:
    long long NowMs() const override { return now; }
    void WaitUntil(long long dueMs) override {
        waits.push_back(dueMs);
        now = std::max(now, std::min(dueMs, stopAtMs));
    }
    bool StopRequested() const override { return now >= stopAtMs; }

    long long now = 0;
    long long stopAtMs = 1'000'000;
    std::vector<long long> waits;
};

TEST(ReopenLine, TriesOnceASecondUntilThePortOpens) {
    FakePollClock clock;
    std::vector<long long> tries;
    const auto line = ReopenLine(
        [&]() -> std::unique_ptr<SerialLine> {
            tries.push_back(clock.now);
            if (tries.size() < 4) return nullptr;
            return std::make_unique<FakeSerialLine>();
        },
        clock);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(tries, (std::vector<long long>{1000, 2000, 3000, 4000}));
}

TEST(ReopenLine, ATryThatTakesLongIsFollowedByTheNextAtOnceNotByABurst) {
    FakePollClock clock;
    std::vector<long long> tries;
    const auto line = ReopenLine(
        [&]() -> std::unique_ptr<SerialLine> {
            tries.push_back(clock.now);
            if (tries.size() == 1) clock.now += 3500;  // an open that hangs for 3.5 s
            if (tries.size() < 3) return nullptr;
            return std::make_unique<FakeSerialLine>();
        },
        clock);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(tries, (std::vector<long long>{1000, 4500, 5500}));
}

TEST(ReopenLine, AStopWhileWaitingEndsItWithoutALine) {
    FakePollClock clock;
    clock.stopAtMs = 2500;
    int tries = 0;
    const auto line = ReopenLine(
        [&]() -> std::unique_ptr<SerialLine> {
            ++tries;
            return nullptr;
        },
        clock);
    EXPECT_EQ(line, nullptr);
    EXPECT_EQ(tries, 2);
}

}  // namespace
