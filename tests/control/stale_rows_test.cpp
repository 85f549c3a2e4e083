// The table's values turn stale only when a request after them has gone
// unanswered past the response timeout, and fresh again with a good reply.
#include "control/stale_rows.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

const TimePoint kReply = TimePoint{} + 1000s;
constexpr auto kTimeout = 1118ms;

struct Case {
    const char* what;
    std::optional<TimePoint> lastGoodReply;
    TimePoint lastSentAt;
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
        EXPECT_EQ(RowsAreStale(c.lastGoodReply, c.lastSentAt, kTimeout, c.now), c.stale) << c.what;
    }
}

TEST(StaleRowsTest, TheTimeoutOfTheLineDecides) {
    // 115200 bit/s waits less than 9600 bit/s: the same silence is stale on one line only.
    const TimePoint sent = kReply + 3s;
    EXPECT_TRUE(RowsAreStale(kReply, sent, 1010ms, sent + 1050ms));
    EXPECT_FALSE(RowsAreStale(kReply, sent, 1118ms, sent + 1050ms));
}

}  // namespace
