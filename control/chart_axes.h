#pragma once
// Round tick values for the chart's axes: a value axis per unit and the time
// along the bottom.
#include <optional>
#include <string>
#include <vector>

struct ValueRange {
    double low = 0;
    double high = 0;
};

// An axis from `low` to `high` in steps of 1, 2 or 5 times a power of ten,
// every tick on a multiple of the step. Worked example: 49.8-52.1 with at
// most 6 ticks has a raw step of 0.46; 0.5 needs 49.5-52.5, 7 ticks, so the
// step is 1 and the ticks are 49, 50, 51, 52, 53.
struct AxisScale {
    double low = 0;
    double high = 1;
    double step = 1;
    int decimals = 0;           // digits after the point that tell the ticks apart
    std::vector<double> ticks;  // low, low + step, ..., high
};

// The axis that holds `range` with at most maxTicks ticks (taken as 3 when
// fewer). A
// single value gets room around it; no values at all give 0-1.
AxisScale NiceValueAxis(std::optional<ValueRange> range, int maxTicks);

// "-35", "0.7": value with that many decimals, never "-0".
std::string TickText(double value, int decimals);

// Ticks of the time axis on round clock times (every 1, 2, 5, 10, 15 or 30
// seconds or minutes, or 1, 2, 3, 6, 12 hours, or days), at most maxTicks.
struct TimeTicks {
    std::vector<double> seconds;
    bool showSeconds = true;  // false when every tick falls on a whole minute
};
TimeTicks NiceTimeTicks(double from, double to, int maxTicks);

// "14:05:09" (or "14:05"): the time of day of a local clock time in seconds.
std::string ClockText(double seconds, bool showSeconds);
