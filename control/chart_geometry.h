#pragma once
// What the trend chart shows, computed from the trend data for a plot of a
// given size in pixels: the time window, a value axis per unit, at most one
// min/max pair per pixel column for each ticked series, and the values under
// the pointer. Front-ends only paint this.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "control/chart_axes.h"
#include "control/trend_series.h"

enum class TimeSpan { OneMinute, TenMinutes, OneHour, All };

// In the order the time-span choice lists them.
inline constexpr std::array<TimeSpan, 4> kTimeSpans{TimeSpan::OneMinute, TimeSpan::TenMinutes, TimeSpan::OneHour,
                                                    TimeSpan::All};
std::string TimeSpanText(TimeSpan span);  // "最近 10 分钟"

struct ChartView {
    TimeSpan span = TimeSpan::TenMinutes;
    // While paused, the view ends here and stays put as replies come in.
    std::optional<double> pausedAt;
    // Which registers are drawn: by default the voltage, the current, the
    // remaining Ah and the charge percentage.
    std::array<bool, kRegisterCount> ticked = DefaultTicks();

    static std::array<bool, kRegisterCount> DefaultTicks();
};

void Pause(ChartView& view, const TrendData& data);
void Resume(ChartView& view);

struct TimeRange {
    double from = 0;
    double to = 1;  // always after from
};

// The newest reply (or the pause) and the span before it; "all" reaches back
// to the oldest reply. A window with no length yet is a minute long.
TimeRange VisibleTimes(const TrendData& data, const ChartView& view);

// The readings that fall into one pixel column of the plot.
struct ColumnExtent {
    int column = 0;
    double min = 0;
    double max = 0;
    bool minFirst = true;  // the minimum came before the maximum, so a line goes min then max

    bool operator==(const ColumnExtent&) const = default;
};

// Column c of `width` holds the samples with from + c * w <= t < from + (c + 1) * w,
// w = (to - from) / width; a sample at exactly `to` goes into the last column.
// Columns without samples are left out; the rest come left to right.
std::vector<ColumnExtent> ColumnExtents(const TrendSeries& series, TimeRange time, int width);

struct ValueAxis {
    std::string unit;
    AxisScale scale;
};

struct DrawnSeries {
    int address = 0;
    size_t axis = 0;  // into Chart::axes
    std::vector<ColumnExtent> columns;
};

struct Chart {
    int left = 0;  // the plot's place in the area it was laid out in
    int top = 0;
    int width = 0;
    int height = 0;
    TimeRange time;
    TimeTicks timeTicks;
    std::vector<ValueAxis> axes;      // one per unit of the drawn series, in address order of first use
    std::vector<DrawnSeries> series;  // the ticked registers that have readings, in address order
};

// The plot is width x height pixels (without its axes' labels).
Chart ComputeChart(const TrendData& data, const ChartView& view, int width, int height);

// Room around the plot for its labels: the value axes alternate left and
// right of it, the first on the left, each kAxisWidth wide; the time labels
// go below.
inline constexpr int kAxisWidth = 56;
inline constexpr int kPlotTop = 24;     // the units above the axes
inline constexpr int kPlotBottom = 22;  // the clock times below

// The chart laid out in an area of areaWidth x areaHeight pixels.
Chart LayOutChart(const TrendData& data, const ChartView& view, int areaWidth, int areaHeight);

// Where the line of value axis i stands, in the area's pixels, and whether
// its labels go to the left of it.
int AxisLineX(const Chart& chart, size_t axis);
bool AxisOnLeft(size_t axis);

// Pixel position inside the plot: x from the left, y from the top.
double PixelX(const Chart& chart, double seconds);
double PixelY(const Chart& chart, const AxisScale& scale, double value);

struct HoverReading {
    int address = 0;
    std::optional<double> value;  // none when no reading lies near the pointer's time
    std::string text;             // "0003H 51.23 V", or "0003H 无读数"
};

struct Hover {
    double seconds = 0;
    std::vector<HoverReading> readings;  // of each drawn series with readings in view
};

// The time at pixel column x and, for each drawn series, its reading nearest
// to that time. A reading counts only when it lies within half a pixel column
// of that time, or within the pace of its series there (the shorter gap from
// it to the readings beside it): a reading far from the pointer's time is not
// the value at that time.
Hover HoverAt(const TrendData& data, const Chart& chart, double x);

// "14:05:09  0003H 51.23 V  0004H -15.20 A"
std::string HoverText(const Hover& hover);
