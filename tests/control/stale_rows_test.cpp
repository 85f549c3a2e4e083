// The table's values turn stale only when a request after them has gone
// unanswered past the response timeout, and fresh again with a good reply.
#include "control/stale_rows.h"

#include <gtest/gtest.h>

#include "control/refresh_scheduling.h"
#include "tests/fakes/user_actions.h"

namespace {

using namespace std::chrono_literals;

const TimePoint kReply = TimePoint{} + 1000s;
constexpr auto kTimeout = 1118ms;

struct Case {
    const char* what;
    std::optional<TimePoint> lastGoodReply;
    std::optional<TimePoint> firstSentSince;  // the first request since the reply
    TimePoint now;
    bool stale;
};

TEST(StaleRowsTest, ValuesAreStaleOnlyOnceARequestAfterThemWaitedPastTheTimeout) {
    const Case cases[] = {
        {"no reply shown yet: nothing to grey", std::nullopt, kReply + 1s, kReply + 10s, false},
        {"the request of the shown reply, long ago", kReply, kReply - 100ms, kReply + 60s, false},
        {"a new request still within its timeout", kReply, kReply + 3s, kReply + 3s + kTimeout - 1ms, false},
        {"a new request exactly at its timeout", kReply, kReply + 3s, kReply + 3s + kTimeout, true},
        {"a new request long unanswered", kReply, kReply + 3s, kReply + 60s, true},
        {"a request sent in the same instant as the reply", kReply, kReply, kReply + 60s, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RowsAreStale(c.lastGoodReply, c.firstSentSince, kTimeout, c.now), c.stale) << c.what;
    }
    EXPECT_FALSE(RowsAreStale(kReply, std::nullopt, kTimeout, kReply + 60s)) << "nothing asked since the reply";
}

// The window polling a silent meter every second, on a clock moved in steps
// of 10 ms: the timers fire when their periods are up, as the window's do.
class SilentMeter : public ::testing::Test {
protected:
    SilentMeter() {
        t.host.now = [this] { return clock; };
        Connect(t);
        ReadTable(t, Registers{});
        t.window.SetChecked(control::kAutoRefreshBox, true);
        OnAutoRefreshClicked(t.host);
    }
    // Runs the window for `span`; `sample` after each second and a half.
    template <typename Sample>
    void Run(std::chrono::milliseconds span, Sample sample) {
        for (const TimePoint end = clock + span; clock < end;) {
            clock += 10ms;
            const auto since = clock - refreshFrom;
            if (since > 0ms && since % 1000ms == 0ms) OnAutoRefreshTimer(t.host);
            const int period = t.window.Period(control::kResponseTimer);
            if (period == 0) {
                armedAt.reset();
            } else if (!armedAt) {
                armedAt = clock;
            } else if (clock - *armedAt >= std::chrono::milliseconds(period)) {
                armedAt.reset();
                OnResponseTimeout(t.host);
            }
            if (since % 1000ms == 500ms) sample();
        }
    }

    TestHost t;
    TimePoint clock = std::chrono::system_clock::from_time_t(1700000000);
    const TimePoint refreshFrom = clock;
    std::optional<TimePoint> armedAt;
};

TEST_F(SilentMeter, TheRowsStayGreyThroughEveryUnansweredPollUntilAGoodReply) {
    int samples = 0;
    int black = 0;
    Run(2000ms, [] {});  // the first poll, at 1 s, and its response timeout
    Run(30s, [&] {
        ++samples;
        if (!RowsAreStaleNow(t.host)) ++black;
    });
    EXPECT_EQ(samples, 30);
    EXPECT_EQ(black, 0) << "black in " << black << " of " << samples << " samples while the meter is silent";
    EXPECT_GT(t.port.sent.size(), 10u) << "the polls went on";

    Deliver(t.host, ReadReply(Registers{}));
    EXPECT_FALSE(RowsAreStaleNow(t.host)) << "a good reply";
}

TEST(StaleRowsTest, TheTimeoutOfTheLineDecides) {
    // 115200 bit/s waits less than 9600 bit/s: the same silence is stale on one line only.
    const TimePoint sent = kReply + 3s;
    EXPECT_TRUE(RowsAreStale(kReply, sent, 1010ms, sent + 1050ms));
    EXPECT_FALSE(RowsAreStale(kReply, sent, 1118ms, sent + 1050ms));
}

}  // namespace
