/*
 * Turns trend data and a chart view into a paint-ready chart model: the visible time window, one
 * min/max extent per pixel column for each ticked series, one value axis per unit, and the
 * readings under the pointer. LayOutChart counts the drawn units to size the axis margins, then
 * calls ComputeChart. ComputeChart takes the window from VisibleTimes, folds each series into
 * columns with ColumnExtents (minute summaries first, raw samples after, which are treated as
 * later), and scales each axis over the columns of its series. HoverAt reads the finished Chart
 * together with the same TrendData. The binary searches need samples and minutes sorted by time.
 */
#include "control/chart_geometry.h"

#include <algorithm>
#include <cmath>

#include "messages/messages.h"
#include "registers/register_address.h"

namespace {

// Fewer ticks than this many pixels apart would crowd their labels.
constexpr int kValueTickPixels = 40;
// ComputeChart allows width / 90 + 1 time ticks, e.g. 11 on a 900-pixel plot.
constexpr int kTimeTickPixels = 90;

// Used when the window would have no length. For example, with span All and a single reply, from
// equals to, so from becomes to - 60.
constexpr double kDefaultWindowSeconds = 60;

// All has no fixed length and gives 0. VisibleTimes never uses this value for All.
double SpanSeconds(TimeSpan span) {
    switch (span) {
        case TimeSpan::OneMinute:
            return 60;
        case TimeSpan::TenMinutes:
            return 600;
        case TimeSpan::OneHour:
            return 3600;
        case TimeSpan::All:
            break;
    }
    return 0;
}

bool EarlierThan(const TrendSample& sample, double seconds) { return sample.seconds < seconds; }

// The samples with from <= t <= to.
std::span<const TrendSample> InWindow(std::span<const TrendSample> samples, TimeRange time) {
    // The lower bound finds the first sample at or after from. The upper bound, searching from
    // there, finds the first sample after to, so a sample exactly at to is kept.
    const auto begin = std::lower_bound(samples.begin(), samples.end(), time.from, EarlierThan);
    const auto end = std::upper_bound(begin, samples.end(), time.to, [](double seconds, const TrendSample& sample) {
        return seconds < sample.seconds;
    });
    return {begin, end};
}

// Takes in the extent of readings that came after those of `into`, in the same column.
void MergeLater(ColumnExtent& into, const ColumnExtent& later) {
    // Example: into {min 2, max 5, minFirst true} and later {min 1, max 4}. Only newMin holds, so
    // minFirst becomes false, because the max of 5 came before the new min of 1. If both extremes
    // are new, later's order wins. If neither is new, nothing changes.
    const bool newMin = later.min < into.min;
    const bool newMax = later.max > into.max;
    if (newMin) into.min = later.min;
    if (newMax) into.max = later.max;
    if (newMin && newMax) {
        into.minFirst = later.minFirst;
    } else if (newMin != newMax) {
        into.minFirst = newMax;  // the new extreme is the later one
    }
}

}  // namespace

std::string TimeSpanText(TimeSpan span) {
    switch (span) {
        case TimeSpan::OneMinute:
            return Say(Message::SpanLastMinute);
        case TimeSpan::TenMinutes:
            return Say(Message::SpanLastTenMinutes);
        case TimeSpan::OneHour:
            return Say(Message::SpanLastHour);
        case TimeSpan::All:
            break;
    }
    return Say(Message::SpanAll);
}

std::array<bool, kRegisterCount> ChartView::DefaultTicks() {
    std::array<bool, kRegisterCount> ticked{};
    // Each address is used as an index into the array, so it must be below kRegisterCount.
    for (int address : {0x03, 0x04, 0x07, 0x0B}) ticked[static_cast<size_t>(address)] = true;
    return ticked;
}

void Pause(ChartView& view, const TrendData& data) {
    // Only the first pause sets the stop point. Pausing again keeps it.
    if (!view.pausedAt) view.pausedAt = data.lastSeconds;
}

void Resume(ChartView& view) { view.pausedAt.reset(); }

TimeRange VisibleTimes(const TrendData& data, const ChartView& view) {
    const double to = view.pausedAt.value_or(data.lastSeconds);
    // Example: lastSeconds 1000 with TenMinutes gives the window 400 to 1000.
    double from = view.span == TimeSpan::All ? std::min(data.firstSeconds, to) : to - SpanSeconds(view.span);
    if (from >= to) from = to - kDefaultWindowSeconds;
    return {from, to};
}

namespace {

// The minutes' columns: a minute goes into the column of its middle.
void AddMinuteColumns(std::vector<ColumnExtent>& columns, const std::deque<MinuteSummary>& minutes, TimeRange time,
                      int width) {
    const auto before = [](const MinuteSummary& m, double t) { return MinuteSeconds(m) < t; };
    // Columns per second, e.g. 600 pixels over 600 seconds gives 1.
    const double perSecond = width / (time.to - time.from);
    for (auto at = std::lower_bound(minutes.begin(), minutes.end(), time.from, before);
         at != minutes.end() && MinuteSeconds(*at) <= time.to; ++at) {
        // A minute whose middle lies exactly at to would compute column width. The min puts it in
        // the last column instead.
        const int column = std::min(static_cast<int>((MinuteSeconds(*at) - time.from) * perSecond), width - 1);
        const ColumnExtent extent{column, at->min, at->max, at->minFirst};
        // Minutes are in time order, so minutes that share a column are adjacent and fold into one
        // extent.
        if (columns.empty() || columns.back().column != column) {
            columns.push_back(extent);
        } else {
            MergeLater(columns.back(), extent);
        }
    }
}

}  // namespace

std::vector<ColumnExtent> ColumnExtents(const TrendSeries& series, TimeRange time, int width) {
    std::vector<ColumnExtent> columns;
    if (width <= 0) return columns;
    AddMinuteColumns(columns, series.minutes, time, width);
    // Remembered so that the last minute column can fold with the first sample column.
    const size_t minuteColumns = columns.size();
    const std::span<const TrendSample> samples = series.samples;
    const std::span<const TrendSample> window = InWindow(samples, time);
    const double perSecond = width / (time.to - time.from);
    const auto columnOf = [&](size_t i) {
        return std::min(static_cast<int>((samples[i].seconds - time.from) * perSecond), width - 1);
    };
    // columnOf and ExtremesOf index the full samples span, so the window's end is turned into an
    // index of that span.
    const size_t end = static_cast<size_t>(window.data() - samples.data()) + window.size();
    size_t count = 1;  // samples in the column before: readings come at a steady pace
    for (size_t first = end - window.size(); first < end;) {
        const int column = columnOf(first);
        // The column's last sample, looked for where the previous column's
        // count puts it, galloping away from there, then halving: the guess
        // is mostly right, and the samples it does not touch stay out of the
        // cache.
        size_t inside = first;  // known to be in the column
        size_t outside = end;   // end, or known to be past the column
        // Example: first 100 and count 5 give a guess of 104. If 104 is in the column, the search
        // gallops forward to 105, 107, 111 and so on, doubling each time. Otherwise it backs off
        // to 103, then 101. Either way the bisection below closes the bracket. This works because
        // columns never decrease as indices rise.
        const size_t guess = std::min(first + count - 1, end - 1);
        size_t step = 1;
        if (columnOf(guess) == column) {
            inside = guess;
            while (inside + step < end && columnOf(inside + step) == column) {
                inside += step;
                step *= 2;
            }
            outside = std::min(inside + step, end);
        } else {
            outside = guess;
            while (step < outside - inside && columnOf(outside - step) != column) {
                outside -= step;
                step *= 2;
            }
            // If the backward gallop runs out of room, inside stays at first, which is known to be
            // in the column.
            if (step < outside - inside) inside = outside - step;
        }
        // Invariant: columnOf(inside) == column, and outside is end or its column lies further
        // right. The loop ends with outside as the first index past the column.
        while (outside - inside > 1) {
            const size_t middle = inside + (outside - inside) / 2;
            (columnOf(middle) == column ? inside : outside) = middle;
        }
        // This column's sample count becomes the guess for the next column.
        count = outside - first;
        const Extremes extremes = ExtremesOf(series.extremes, samples, static_cast<std::uint32_t>(first),
                                             static_cast<std::uint32_t>(outside));
        // A tie, as with a single sample, counts as min first.
        const ColumnExtent extent{column, extremes.min, extremes.max, extremes.minAt <= extremes.maxAt};
        // Once a merge happens the size stays at minuteColumns. Later sample columns lie further
        // right, so they never match back().column.
        if (columns.size() == minuteColumns && minuteColumns > 0 && columns.back().column == column) {
            MergeLater(columns.back(), extent);  // the last folded minute shares the column
        } else {
            columns.push_back(extent);
        }
        first = outside;
    }
    return columns;
}

Chart ComputeChart(const TrendData& data, const ChartView& view, int width, int height) {
    Chart chart;
    // A width or height of at least 1 keeps the per-column divisions and the tick counts from
    // using zero.
    chart.width = std::max(width, 1);
    chart.height = std::max(height, 1);
    chart.time = VisibleTimes(data, view);
    chart.timeTicks = NiceTimeTicks(chart.time.from, chart.time.to, chart.width / kTimeTickPixels + 1);

    std::vector<std::optional<ValueRange>> ranges;
    for (size_t address = 0; address < data.series.size(); ++address) {
        const TrendSeries& series = data.series[address];
        if (!view.ticked[address] || series.samples.empty()) continue;
        // Series with the same unit share an axis. A new axis gets the index equal to the current
        // size, because that index is taken before the push.
        const auto axis = std::find_if(chart.axes.begin(), chart.axes.end(),
                                       [&](const ValueAxis& a) { return a.unit == series.unit; });
        DrawnSeries drawn{static_cast<int>(address), static_cast<size_t>(axis - chart.axes.begin()),
                          ColumnExtents(series, chart.time, chart.width)};
        if (axis == chart.axes.end()) {
            chart.axes.push_back({series.unit, {}});
            // ranges stays parallel to chart.axes.
            ranges.emplace_back();
        }
        std::optional<ValueRange>& range = ranges[drawn.axis];
        for (const ColumnExtent& column : drawn.columns) {
            // If the series has no columns in the window, the range stays empty.
            if (!range) range = ValueRange{column.min, column.max};
            range->low = std::min(range->low, column.min);
            range->high = std::max(range->high, column.max);
        }
        chart.series.push_back(std::move(drawn));
    }
    const int maxTicks = chart.height / kValueTickPixels + 1;
    // Example: a height of 400 allows 11 value ticks.
    for (size_t i = 0; i < chart.axes.size(); ++i) chart.axes[i].scale = NiceValueAxis(ranges[i], maxTicks);
    return chart;
}

Chart LayOutChart(const TrendData& data, const ChartView& view, int areaWidth, int areaHeight) {
    std::vector<std::string_view> units;
    for (size_t address = 0; address < data.series.size(); ++address) {
        const TrendSeries& series = data.series[address];
        if (!view.ticked[address] || series.samples.empty()) continue;
        if (std::find(units.begin(), units.end(), series.unit) == units.end()) units.push_back(series.unit);
    }
    // Units are filtered as in ComputeChart, so their count matches chart.axes. Axes alternate
    // starting on the left, so the left margin holds ceil(n/2) axes and the right holds
    // floor(n/2). With 3 units, left is 120 pixels and right is 64.
    const int left = static_cast<int>((units.size() + 1) / 2) * kAxisWidth + 8;
    const int right = static_cast<int>(units.size() / 2) * kAxisWidth + 8;
    // A space too small goes negative here and is clamped to 1 by ComputeChart.
    Chart chart = ComputeChart(data, view, areaWidth - left - right, areaHeight - kPlotTop - kPlotBottom);
    chart.left = left;
    chart.top = kPlotTop;
    return chart;
}

bool AxisOnLeft(size_t axis) { return axis % 2 == 0; }

int AxisLineX(const Chart& chart, size_t axis) {
    // Axis 0 stands at chart.left and axis 2 sits 56 pixels further left. Axis 1 stands at the
    // right edge and axis 3 sits 56 pixels beyond it.
    const int outward = static_cast<int>(axis / 2) * kAxisWidth;
    return AxisOnLeft(axis) ? chart.left - outward : chart.left + chart.width + outward;
}

double PixelX(const Chart& chart, double seconds) {
    // Not clamped: times outside the window map outside 0 to width.
    return (seconds - chart.time.from) / (chart.time.to - chart.time.from) * chart.width;
}

double PixelY(const Chart& chart, const AxisScale& scale, double value) {
    // The scale's high maps to 0 and its low maps to height.
    return (scale.high - value) / (scale.high - scale.low) * chart.height;
}

namespace {

// A reading near a time, and the pace of its series there: the shorter gap
// to the readings beside it (none for a lone one).
struct Nearby {
    double seconds = 0;
    double value = 0;
    std::optional<double> pace;
};

std::optional<Nearby> NearestSample(std::span<const TrendSample> samples, double seconds) {
    if (samples.empty()) return std::nullopt;
    auto nearest = std::lower_bound(samples.begin(), samples.end(), seconds, EarlierThan);
    // The search steps back only when the earlier sample is strictly closer, so ties go to the
    // later one. Example: with samples at 10 and 12 and a query at 11, the sample at 12 is chosen.
    if (nearest == samples.end() ||
        (nearest != samples.begin() && seconds - std::prev(nearest)->seconds < nearest->seconds - seconds)) {
        --nearest;
    }
    Nearby found{nearest->seconds, nearest->value, std::nullopt};
    // The pace is the smaller gap to either neighbour. A lone sample has no pace.
    if (nearest != samples.begin()) found.pace = nearest->seconds - std::prev(nearest)->seconds;
    if (std::next(nearest) != samples.end()) {
        const double after = std::next(nearest)->seconds - nearest->seconds;
        found.pace = found.pace ? std::min(*found.pace, after) : after;
    }
    return found;
}

// A folded minute reads as its mean at its middle, a minute apart from the next.
std::optional<Nearby> NearestMinute(const std::deque<MinuteSummary>& minutes, double seconds) {
    if (minutes.empty()) return std::nullopt;
    auto nearest = std::lower_bound(minutes.begin(), minutes.end(), seconds,
                                    [](const MinuteSummary& m, double t) { return MinuteSeconds(m) < t; });
    if (nearest == minutes.end() || (nearest != minutes.begin() && seconds - MinuteSeconds(*std::prev(nearest)) <
                                                                       MinuteSeconds(*nearest) - seconds)) {
        --nearest;
    }
    // Folded minutes are taken as one minute apart.
    return Nearby{MinuteSeconds(*nearest), nearest->mean, 60.0};
}

}  // namespace

Hover HoverAt(const TrendData& data, const Chart& chart, double x) {
    Hover hover;
    // A pointer beyond the plot reads as the window's nearest edge.
    const double fraction = std::clamp(x / chart.width, 0.0, 1.0);
    const double perColumn = (chart.time.to - chart.time.from) / chart.width;
    hover.seconds = chart.time.from + fraction * (chart.time.to - chart.time.from);
    for (const DrawnSeries& drawn : chart.series) {
        if (drawn.columns.empty()) continue;  // nothing of it in view
        const TrendSeries& series = data.series[static_cast<size_t>(drawn.address)];
        std::optional<Nearby> nearest = NearestSample(series.samples, hover.seconds);
        const std::optional<Nearby> minute = NearestMinute(series.minutes, hover.seconds);
        // A minute replaces the raw sample only when it is strictly closer.
        if (!nearest ||
            (minute && std::abs(minute->seconds - hover.seconds) < std::abs(nearest->seconds - hover.seconds))) {
            nearest = minute;
        }
        HoverReading reading{drawn.address, std::nullopt, RegisterAddressName(drawn.address) + " "};
        // Example: 600 seconds over 600 pixels gives half a column of 0.5 seconds. With a pace of
        // 2 seconds the reach is 2, so a reading 1.5 seconds away counts.
        const double reach = std::max(perColumn / 2, nearest->pace.value_or(0));
        if (std::abs(nearest->seconds - hover.seconds) <= reach) {
            reading.value = nearest->value;
            reading.text += TickText(nearest->value, series.decimals);
            if (!series.unit.empty()) reading.text += " " + series.unit;
        } else {
            reading.text += Say(Message::ReadoutNoReading);
        }
        hover.readings.push_back(std::move(reading));
    }
    return hover;
}

std::string HoverText(const Hover& hover) {
    // The clock time comes first, then each reading separated by two spaces.
    std::string text = ClockText(hover.seconds, true);
    for (const HoverReading& reading : hover.readings) text += "  " + reading.text;
    return text;
}
