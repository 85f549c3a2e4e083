#include "app/qt/local_clock.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <chrono>
#include <ctime>

namespace {

// A recording's line gets the local time and offset of its own instant,
// either side of a daylight-saving change, by the rules read last.
TEST(LocalClockTest, EachInstantGetsItsOwnDateAndOffset) {
    const QByteArray zone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");  // rules alone: no zone files needed
    ReadZoneRules();
    const std::int64_t change = 1774746000;  // 2026-03-29 01:00:00 UTC
    const auto at = [](std::int64_t ms) { return TimePoint(std::chrono::milliseconds(ms)); };
    const LocalTime before = LocalTimeOf(at(change * 1000 - 750));
    const LocalTime after = LocalTimeOf(at(change * 1000 + 5));
    const int offsetBefore = UtcOffsetSecondsAt(change - 1);
    if (hadZone)
        qputenv("TZ", zone);
    else
        qunsetenv("TZ");
    ReadZoneRules();

    EXPECT_EQ(IsoTimeText(before), "2026-03-29T01:59:59.250+01:00");
    EXPECT_EQ(IsoTimeText(after), "2026-03-29T03:00:00.005+02:00");
    EXPECT_EQ(offsetBefore, 3600);
}

}  // namespace
