/*
 * Builds round tick values for the chart axes. NiceValueAxis grows a 1-2-5 step until the ticks it
 * needs fit `maxTicks`, and the other helpers round and format those ticks. NiceTimeTicks picks
 * clock-friendly steps from a table and then keeps doubling past it. ClockText folds any second
 * count into a time of day.
 */
#include "control/chart_axes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

// Quotients such as 0.7 / 0.1 = 6.9999999999999991 must count as whole.
constexpr double kSlack = 1e-9;

// The smallest of 1, 2, 5 times a power of ten that is at least `raw`.
double NiceStepAtLeast(double raw) {
    // For raw 0.46, the power is 0.1; 0.1 and 0.2 fall short, so 0.5 is returned. For raw 7, the
    // power is 1 and none of 1, 2, 5 suffice, giving 10.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double mantissa : {1.0, 2.0, 5.0}) {
        if (mantissa * power >= raw * (1 - kSlack)) return mantissa * power;
    }
    return 10 * power;
}

double NextNiceStep(double step) {
    const double power = std::pow(10.0, std::floor(std::log10(step) + kSlack));
    // Rounding gives back the mantissa 1, 2 or 5, so 0.5 steps up to 1 and 5 to 10.
    const double mantissa = std::round(step / power);
    return mantissa < 2 ? 2 * power : mantissa < 5 ? 5 * power : 10 * power;
}

// A step of 0.5 gives 1 decimal; a step of 1 or 10 gives 0.
int DecimalsOf(double step) { return std::max(0, static_cast<int>(-std::floor(std::log10(step) + kSlack))); }

double Rounded(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

ValueRange WithRoom(ValueRange range) {
    if (range.high > range.low) return range;
    // A single value 50 becomes 47.5-52.5; zero becomes -0.5 to 0.5.
    const double room = range.low == 0 ? 0.5 : std::abs(range.low) * 0.05;
    return {range.low - room, range.high + room};
}

}  // namespace

AxisScale NiceValueAxis(std::optional<ValueRange> range, int maxTicks) {
    maxTicks = std::max(maxTicks, 3);  // a range across zero needs a tick below, at and above it
    const ValueRange r = WithRoom(range.value_or(ValueRange{0, 1}));
    double step = NiceStepAtLeast((r.high - r.low) / (maxTicks - 1));
    while (true) {
        // The slack keeps a bound that falls on a multiple of the step from adding an extra tick.
        const double first = std::floor(r.low / step + kSlack);
        const double last = std::ceil(r.high / step - kSlack);
        if (last - first + 1 <= maxTicks) {
            AxisScale axis;
            axis.step = step;
            axis.decimals = DecimalsOf(step);
            // Rounding removes drift such as 3 × 0.1 = 0.30000000000000004.
            for (double i = first; i <= last; ++i) axis.ticks.push_back(Rounded(i * step, axis.decimals));
            axis.low = axis.ticks.front();
            axis.high = axis.ticks.back();
            return axis;
        }
        step = NextNiceStep(step);
    }
}

std::string TickText(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string result = text;
    // With 1 decimal, -0.04 prints as "-0.0" and is shown as "0.0".
    if (result.find_first_not_of("-0.") == std::string::npos && result.front() == '-') result.erase(0, 1);
    return result;
}

TimeTicks NiceTimeTicks(double from, double to, int maxTicks) {
    static constexpr std::array<double, 19> kSteps{1,   2,    5,    10,   15,    30,    60,    120,   300,   600,
                                                   900, 1800, 3600, 7200, 10800, 21600, 43200, 86400, 172800};
    maxTicks = std::max(maxTicks, 1);
    double step = kSteps.front();
    for (size_t i = 0;; ++i) {
        // Past the table, the step doubles until the count fits. From 0 to 600 with 6 ticks, a
        // step of 60 gives 11 ticks and 120 gives 6: 0, 120, …, 600.
        step = i < kSteps.size() ? kSteps[i] : step * 2;
        if (std::floor(to / step) - std::ceil(from / step) + 1 <= maxTicks) break;
    }
    TimeTicks ticks;
    ticks.showSeconds = step < 60;
    for (double i = std::ceil(from / step); i * step <= to; ++i) ticks.seconds.push_back(i * step);
    return ticks;
}

std::string ClockText(double seconds, bool showSeconds) {
    constexpr long long kDay = 86400;
    const long long whole = static_cast<long long>(std::floor(seconds));
    // Negative times wrap into the day: -1 gives 86399, shown as 23:59:59.
    const long long ofDay = ((whole % kDay) + kDay) % kDay;
    char text[16];
    if (showSeconds) {
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", ofDay / 3600, ofDay / 60 % 60, ofDay % 60);
    } else {
        std::snprintf(text, sizeof text, "%02lld:%02lld", ofDay / 3600, ofDay / 60 % 60);
    }
    return text;
}
