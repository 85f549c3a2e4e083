#include "app/local_clock/local_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Puts TZ back as it was, and the rules with it.
class ZoneRules {
public:
    explicit ZoneRules(const char* zone) {
        if (const char* was = std::getenv("TZ")) before_ = was;
        setenv("TZ", zone, 1);
        ReadZoneRules();
    }
    ~ZoneRules() {
        if (before_)
            setenv("TZ", before_->c_str(), 1);
        else
            unsetenv("TZ");
        ReadZoneRules();
    }
    ZoneRules(const ZoneRules&) = delete;
    ZoneRules& operator=(const ZoneRules&) = delete;

private:
    std::optional<std::string> before_;
};

// A recording's line gets the local time and offset of its own instant,
// either side of a daylight-saving change, by the rules read last.
TEST(LocalClockTest, EachInstantGetsItsOwnDateAndOffset) {
    const ZoneRules zone("CET-1CEST,M3.5.0,M10.5.0/3");  // rules alone: no zone files needed
    const std::int64_t change = 1774746000;              // 2026-03-29 01:00:00 UTC
    const auto at = [](std::int64_t ms) { return TimePoint(std::chrono::milliseconds(ms)); };

    EXPECT_EQ(IsoTimeText(LocalTimeOf(at(change * 1000 - 750))), "2026-03-29T01:59:59.250+01:00");
    EXPECT_EQ(IsoTimeText(LocalTimeOf(at(change * 1000 + 5))), "2026-03-29T03:00:00.005+02:00");
    EXPECT_EQ(UtcOffsetSecondsAt(change - 1), 3600);
}

// The console program asks for the time now over weeks: a change of the
// system's zone shows at the next reading.
TEST(LocalClockTest, TheTimeNowFollowsAChangeOfZone) {
    const ZoneRules zone("UTC0");
    EXPECT_EQ(LocalTimeNow().utcOffsetMinutes, 0);
    setenv("TZ", "JST-9", 1);
    EXPECT_EQ(LocalTimeNow().utcOffsetMinutes, 9 * 60);
}

}  // namespace
