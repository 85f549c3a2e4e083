/*
 * Checks the axis helpers that turn a value range or a time span into round tick marks, and the
 * functions that label those ticks. NiceValueAxis is pinned down by worked cases and then by a
 * seeded random sweep that checks its properties over many ranges and tick budgets. TickText and
 * ClockText format the ticks. NiceTimeTicks picks clock-aligned marks. Value ticks reach past the
 * data to round ends, but time ticks stay inside the requested span.
 */
#include "control/chart_axes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using ::testing::DoubleNear;
using ::testing::ElementsAreArray;
using ::testing::Pointwise;

// One worked case: the data range (nullopt when there are no readings), the tick budget, and the
// exact ticks and label decimals expected. The axis ends must equal the first and last tick.
struct AxisCase {
    const char* what;
    std::optional<ValueRange> range;
    int maxTicks;
    std::vector<double> ticks;
    int decimals;
};

TEST(NiceValueAxis, PutsRoundTicksAroundTheRange) {
    // Trace of the first case: 0..0.7 in six ticks takes a step of 0.2, giving 0..0.8 with one
    // decimal. Allowing eleven ticks drops the step to 0.1, so 0.7 itself becomes the top tick. A
    // single point still gets a span around it, and no points gives 0..1.
    const std::vector<AxisCase> cases{
        {"a current near zero", ValueRange{0, 0.7}, 6, {0, 0.2, 0.4, 0.6, 0.8}, 1},
        {"the same, taller", ValueRange{0, 0.7}, 11, {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7}, 1},
        {"a pack voltage", ValueRange{49.8, 52.1}, 6, {49, 50, 51, 52, 53}, 0},
        {"charge and discharge", ValueRange{-35, 35}, 6, {-40, -20, 0, 20, 40}, 0},
        {"all below zero", ValueRange{-3.2, -1.1}, 6, {-3.5, -3, -2.5, -2, -1.5, -1}, 1},
        {"a full register", ValueRange{0, 65535}, 6, {0, 20000, 40000, 60000, 80000}, 0},
        {"three ticks only", ValueRange{0, 0.7}, 3, {0, 0.5, 1}, 1},
        {"fewer asked for", ValueRange{-3.07, 2.77}, 2, {-5, 0, 5}, 0},
        {"one point", ValueRange{51.23, 51.23}, 6, {48, 50, 52, 54}, 0},
        {"one point at zero", ValueRange{0, 0}, 6, {-0.5, 0, 0.5}, 1},
        {"no points", std::nullopt, 6, {0, 0.2, 0.4, 0.6, 0.8, 1}, 1},
    };
    for (const AxisCase& c : cases) {
        const AxisScale axis = NiceValueAxis(c.range, c.maxTicks);
        // Ticks are compared within 1e-12 because values such as 0.3 come out of floating-point
        // steps. The ends are compared exactly against the expected first and last tick.
        EXPECT_THAT(axis.ticks, Pointwise(DoubleNear(1e-12), c.ticks)) << c.what;
        EXPECT_EQ(axis.decimals, c.decimals) << c.what;
        EXPECT_EQ(axis.low, c.ticks.front()) << c.what;
        EXPECT_EQ(axis.high, c.ticks.back()) << c.what;
    }
}

// Any range: covered, within the tick budget, evenly spaced by 1, 2 or 5
// times a power of ten, each tick a multiple of the step.
TEST(NiceValueAxis, CoversAnyRangeWithinTheTickBudget) {
    // A fixed seed makes every failure reproducible. Magnitudes run from 1e-3 to 1e5, on either
    // side of zero.
    std::mt19937 random(12);
    std::uniform_real_distribution<double> exponent(-3, 5);
    std::uniform_real_distribution<double> unit(-1, 1);
    for (int i = 0; i < 2000; ++i) {
        const double scale = std::pow(10.0, exponent(random));
        const double a = unit(random) * scale, b = unit(random) * scale;
        const ValueRange range{std::min(a, b), std::max(a, b)};
        // Cycles the tick budget through 3 to 12.
        const int maxTicks = 3 + i % 10;
        const AxisScale axis = NiceValueAxis(range, maxTicks);
        SCOPED_TRACE(testing::Message() << range.low << ".." << range.high << " in " << maxTicks);

        ASSERT_GE(axis.ticks.size(), 2u);
        EXPECT_LE(axis.ticks.size(), static_cast<size_t>(maxTicks));
        EXPECT_LE(axis.low, range.low);
        EXPECT_GE(axis.high, range.high);
        // The 1e-9 nudge keeps a step that is exactly a power of ten, such as 1000, from falling
        // into the decade below when log10 returns 2.999…. Example: a step of 0.2 gives power 0.1
        // and mantissa 2.
        const double power = std::pow(10.0, std::floor(std::log10(axis.step) + 1e-9));
        const double mantissa = axis.step / power;
        EXPECT_TRUE(std::abs(mantissa - 1) < 1e-9 || std::abs(mantissa - 2) < 1e-9 || std::abs(mantissa - 5) < 1e-9)
            << axis.step;
        for (size_t t = 0; t < axis.ticks.size(); ++t) {
            EXPECT_NEAR(axis.ticks[t], axis.low + static_cast<double>(t) * axis.step, axis.step * 1e-9);
            const double multiple = axis.ticks[t] / axis.step;
            // A tick that is a multiple of the step divides to a whole number, within rounding.
            EXPECT_NEAR(multiple, std::round(multiple), 1e-6);
        }
    }
}

TEST(TickText, ShowsTheAxisDecimalsAndNoNegativeZero) {
    EXPECT_EQ(TickText(0.7, 1), "0.7");
    EXPECT_EQ(TickText(-35, 0), "-35");
    // -0.0001 rounds to -0.00 at two decimals, and the sign must be dropped.
    EXPECT_EQ(TickText(-0.0001, 2), "0.00");
    EXPECT_EQ(TickText(20000, 0), "20000");
}

struct TimeCase {
    const char* what;
    double from, to;
    int maxTicks;
    std::vector<double> ticks;
    bool showSeconds;
};

// Steps chosen here: 10 s for a minute in nine ticks, 120 s for ten minutes, 900 s for an hour in
// five, 3 h for a day, and 4 days for a week in three ticks. The first tick is the first round
// time at or after from, so noon+5 starts at noon+10; 8 days would pass the week's end.
TEST(NiceTimeTicks, FallOnRoundClockTimes) {
    const double noon = 12 * 3600;
    const std::vector<TimeCase> cases{
        {"one minute",
         noon + 5,
         noon + 65,
         9,
         {noon + 10, noon + 20, noon + 30, noon + 40, noon + 50, noon + 60},
         true},
        {"ten minutes", noon, noon + 600, 9, {noon, noon + 120, noon + 240, noon + 360, noon + 480, noon + 600}, false},
        {"an hour", noon + 1, noon + 3601, 5, {noon + 900, noon + 1800, noon + 2700, noon + 3600}, false},
        {"a day", 0, 86400, 9, {0, 10800, 21600, 32400, 43200, 54000, 64800, 75600, 86400}, false},
        {"a week", 0, 7 * 86400, 3, {0, 4 * 86400}, false},
    };
    for (const TimeCase& c : cases) {
        const TimeTicks ticks = NiceTimeTicks(c.from, c.to, c.maxTicks);
        EXPECT_THAT(ticks.seconds, ElementsAreArray(c.ticks)) << c.what;
        EXPECT_EQ(ticks.showSeconds, c.showSeconds) << c.what;
    }
}

TEST(ClockText, IsTheTimeOfDay) {
    // Fractions of a second are cut off, not rounded: 9.7 s shows as 09.
    EXPECT_EQ(ClockText(14 * 3600 + 5 * 60 + 9.7, true), "14:05:09");
    EXPECT_EQ(ClockText(14 * 3600 + 5 * 60 + 9.7, false), "14:05");
    // Times wrap to the time of day, whole days ahead or below zero alike.
    EXPECT_EQ(ClockText(3 * 86400 + 61, true), "00:01:01");
    EXPECT_EQ(ClockText(-1, true), "23:59:59");
}

}  // namespace
