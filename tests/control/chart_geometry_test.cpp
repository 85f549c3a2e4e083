/*
 * Checks the chart geometry: which readings fall into each pixel column, which time window is
 * shown and how pausing freezes it, how ticked registers become series on shared per-unit axes,
 * what the pointer reads, and how the plot leaves room for axes. Tests build TrendData with Fill,
 * then pass it with a ChartView and a pixel size to ComputeChart or LayOutChart. The returned
 * Chart feeds PixelX, PixelY, HoverAt and AxisLineX. ColumnExtents is compared with a brute-force
 * NaiveExtents over seeded random series.
 */
#include "control/chart_geometry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <vector>

#include "tests/support/chart_parts.h"
#include "tests/support/language_scope.h"

namespace {

using ::testing::ElementsAre;
using ::testing::FieldsAre;
using ::testing::IsEmpty;

// A series of `register` with one sample a second from `from` to `to`
// seconds, valued value(t).
template <class Value>
void Fill(TrendData& data, int address, const char* unit, double from, double to, Value value) {
    // The series slot is picked by the address number itself.
    TrendSeries& series = data.series[static_cast<size_t>(address)];
    series.unit = unit;
    series.decimals = 2;
    // Inclusive at both ends, so from == to gives a single reading.
    for (double t = from; t <= to; ++t) AppendSample(series, t, static_cast<double>(value(t)));
    // The empty flag lets the first fill set the bounds outright instead of taking min or max
    // against unset values.
    data.firstSeconds = data.empty ? from : std::min(data.firstSeconds, from);
    data.lastSeconds = data.empty ? to : std::max(data.lastSeconds, to);
    data.empty = false;
}

// --- per-pixel-column min and max ---

TrendSeries SeriesOf(const std::vector<TrendSample>& samples) {
    TrendSeries series;
    for (const TrendSample& sample : samples) AppendSample(series, sample.seconds, sample.value);
    return series;
}

// Every sample's column, then the extremes of each column by brute force.
std::vector<ColumnExtent> NaiveExtents(const std::vector<TrendSample>& samples, TimeRange time, int width) {
    struct Extremes {
        size_t minIndex, maxIndex;
    };
    std::map<int, Extremes> columns;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = samples[i].seconds;
        if (t < time.from || t > time.to) continue;
        // Column = floor((t - from) · width / (to - from)), clamped so that t == to lands in the
        // last column. With 10..20 over width 10, t = 15 gives 5 and t = 20 gives 10, clamped to
        // 9.
        const int column = std::min(static_cast<int>((t - time.from) * (width / (time.to - time.from))), width - 1);
        // try_emplace seeds a new column with this sample as both extremes. The strict comparisons
        // below then keep the earliest sample among equal values.
        auto [it, added] = columns.try_emplace(column, Extremes{i, i});
        if (samples[i].value < samples[it->second.minIndex].value) it->second.minIndex = i;
        if (samples[i].value > samples[it->second.maxIndex].value) it->second.maxIndex = i;
    }
    std::vector<ColumnExtent> extents;
    for (const auto& [column, e] : columns) {
        // The flag is true when the minimum's sample came no later than the maximum's, including
        // when one sample is both.
        extents.push_back({column, samples[e.minIndex].value, samples[e.maxIndex].value, e.minIndex <= e.maxIndex});
    }
    return extents;
}

TEST(ColumnExtents, AreTheMinAndMaxOfTheReadingsInEachPixelColumn) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> gap(0, 3);
    std::uniform_real_distribution<double> step(-1, 1);
    std::uniform_int_distribution<int> repeat(0, 4);
    for (int round = 0; round < 60; ++round) {
        std::vector<TrendSample> samples;
        double t = 0, value = 50;
        // Round 0 checks an empty series; the others grow to 1 + 97·round readings.
        const int count = round == 0 ? 0 : 1 + round * 97;
        for (int i = 0; i < count; ++i) {
            if (repeat(random) != 0) t += gap(random);  // some readings share a time
            value += step(random);
            samples.push_back({t, round % 5 == 0 ? std::round(value) : value});  // and some a value
        }
        // At least 1 s, so an empty or single-time series still yields a window to pick edges
        // from.
        const double span = std::max(t, 1.0);
        // Edges are drawn from 20% before to 20% after the data, so windows often cut the data off
        // or overrun it.
        std::uniform_real_distribution<double> edge(-0.2 * span, 1.2 * span);
        double from = edge(random), to = edge(random);
        if (from > to) std::swap(from, to);
        // Keeps the window at least a second wide, so the column formula never divides by zero.
        if (to - from < 1) to = from + 1;
        const TimeRange time{from, to};
        for (int width : {1, 7, 800, 1920}) {
            EXPECT_EQ(ColumnExtents(SeriesOf(samples), time, width), NaiveExtents(samples, time, width))
                << "round " << round << ", width " << width;
        }
    }
}

TEST(ColumnExtents, PutsAReadingAtTheRightEdgeIntoTheLastColumnAndLeavesOutsideOnesOut) {
    // The readings at 9 s and 21 s lie outside 10..20. 10 s falls in column 0, 15 s in column 5,
    // and 20 s is clamped into column 9.
    const std::vector<TrendSample> samples{{9, 1}, {10, 2}, {15, 3}, {20, 4}, {21, 5}};
    EXPECT_THAT(ColumnExtents(SeriesOf(samples), {10, 20}, 10),
                ElementsAre(FieldsAre(0, 2, 2, true), FieldsAre(5, 3, 3, true), FieldsAre(9, 4, 4, true)));
    // A zero-width plot has no columns at all.
    EXPECT_THAT(ColumnExtents(SeriesOf(samples), {10, 20}, 0), IsEmpty());
}

TEST(ColumnExtents, SaysWhetherTheMinimumOrTheMaximumCameFirst) {
    const std::vector<TrendSample> falling{{0, 5}, {0.1, 7}, {0.2, 3}};
    const std::vector<TrendSample> rising{{0, 5}, {0.1, 3}, {0.2, 7}};
    // All three readings fall in column 0 (1 s columns). Falling reaches its maximum 7 before its
    // minimum 3, so the flag is false; rising is the reverse.
    EXPECT_THAT(ColumnExtents(SeriesOf(falling), {0, 10}, 10), ElementsAre(FieldsAre(0, 3, 7, false)));
    EXPECT_THAT(ColumnExtents(SeriesOf(rising), {0, 10}, 10), ElementsAre(FieldsAre(0, 3, 7, true)));
}

// --- the time window and the pause ---

TEST(VisibleTimes, EndAtTheNewestReplyAndReachBackTheChosenSpan) {
    TrendData data;
    Fill(data, 3, "V", 1000, 5000, [](double) { return 51.0; });
    const struct {
        TimeSpan span;
        double from;
    } cases[] = {
        {TimeSpan::OneMinute, 4940}, {TimeSpan::TenMinutes, 4400}, {TimeSpan::OneHour, 1400}, {TimeSpan::All, 1000}};
    for (const auto& c : cases) {
        ChartView view;
        view.span = c.span;
        EXPECT_THAT(VisibleTimes(data, view), FieldsAre(c.from, 5000)) << TimeSpanText(c.span);
    }
    EXPECT_EQ(ChartView{}.span, TimeSpan::TenMinutes);
}

TEST(VisibleTimes, AreAMinuteLongBeforeThereIsAnyLength) {
    ChartView all;
    all.span = TimeSpan::All;
    TrendData data;
    // With no data the window ends at 0: ten minutes back by default, and one minute for All,
    // since All has no length yet.
    EXPECT_THAT(VisibleTimes(data, ChartView{}), FieldsAre(-600, 0));
    EXPECT_THAT(VisibleTimes(data, all), FieldsAre(-60, 0));
    Fill(data, 3, "V", 700, 700, [](double) { return 51.0; });
    // A single reading at 700 s gives All zero length, so it falls back to one minute ending
    // there.
    EXPECT_THAT(VisibleTimes(data, all), FieldsAre(640, 700));
}

TEST(Pause, FreezesTheViewWhileReadingsGoOnBeingCollected) {
    TrendData data;
    Fill(data, 3, "V", 0, 1000, [](double t) { return t; });
    ChartView view;
    // Pausing pins the window's end to the newest reading at that moment, 1000 s.
    Pause(view, data);
    Fill(data, 3, "V", 1001, 1600, [](double t) { return t; });
    EXPECT_THAT(VisibleTimes(data, view), FieldsAre(400, 1000));
    const Chart paused = ComputeChart(data, view, 600, 300);
    // The paused chart's last column tops out at 1000, so the readings taken after the pause are
    // not drawn.
    EXPECT_EQ(paused.series[0].columns.back().max, 1000);

    view.span = TimeSpan::OneMinute;  // another span while paused keeps its end
    EXPECT_THAT(VisibleTimes(data, view), FieldsAre(940, 1000));
    Pause(view, data);  // pausing again does not move it
    EXPECT_THAT(VisibleTimes(data, view), FieldsAre(940, 1000));

    Resume(view);
    // After Resume the window follows the newest reading again. The 1601 samples (0..1600) show
    // collection never stopped.
    EXPECT_THAT(VisibleTimes(data, view), FieldsAre(1540, 1600));
    EXPECT_EQ(data.series[3].samples.size(), 1601u);
}

// --- series and axes ---

TEST(ComputeChart, DrawsTheTickedRegistersWithOneAxisPerUnit) {
    TrendData data;
    // These ranges match the "a pack voltage" and "charge and discharge" NiceValueAxis cases,
    // hence the same ticks.
    Fill(data, 0x03, "V", 0, 600, [](double t) { return 49.8 + t / 600 * 2.3; });
    Fill(data, 0x04, "A", 0, 600, [](double t) { return t < 300 ? -35 : 35; });
    Fill(data, 0x07, "Ah", 0, 600, [](double) { return 87.3; });
    Fill(data, 0x0B, "%", 0, 600, [](double) { return 87.3; });
    Fill(data, 0x0C, "V", 0, 600, [](double) { return 58.0; });
    Fill(data, 0x05, "℃", 0, 600, [](double) { return 25.3; });

    ChartView view;
    Chart chart = ComputeChart(data, view, 800, 200);
    // In the default view 0x03, 0x04, 0x07 and 0x0B are drawn, but not 0x0C or 0x05.
    EXPECT_THAT(Addresses(chart), ElementsAre(0x03, 0x04, 0x07, 0x0B));
    EXPECT_THAT(Units(chart), ElementsAre("V", "A", "Ah", "%"));
    EXPECT_THAT(chart.axes[0].scale.ticks, ElementsAre(49, 50, 51, 52, 53));
    EXPECT_THAT(chart.axes[1].scale.ticks, ElementsAre(-40, -20, 0, 20, 40));
    EXPECT_EQ(chart.series[1].axis, 1u);
    EXPECT_EQ(chart.series[1].columns.size(), 601u);  // a reading a second, 1.33 columns apart

    view.ticked[0x0C] = true;  // the voltage's upper limit shares the voltage axis
    view.ticked[0x05] = true;
    view.ticked[0x07] = false;
    chart = ComputeChart(data, view, 800, 200);
    // Series come in address order, and axes in the order their unit first appears. The second "V"
    // series therefore joins axis 0, whose top grows to cover 58.
    EXPECT_THAT(Addresses(chart), ElementsAre(0x03, 0x04, 0x05, 0x0B, 0x0C));
    EXPECT_THAT(Units(chart), ElementsAre("V", "A", "℃", "%"));
    EXPECT_EQ(chart.series.back().axis, 0u);
    EXPECT_EQ(chart.axes[0].scale.high, 58);
}

TEST(ComputeChart, DrawsASingleReadingAtTheRightEdgeWithRoomAroundIt) {
    TrendData data;
    Fill(data, 0x03, "V", 100, 100, [](double) { return 51.23; });
    const Chart chart = ComputeChart(data, ChartView{}, 800, 200);
    ASSERT_THAT(Addresses(chart), ElementsAre(0x03));
    // The lone reading is the newest, so it ends the window and is clamped into the last column,
    // 799 of 800.
    EXPECT_THAT(chart.series[0].columns, ElementsAre(FieldsAre(799, 51.23, 51.23, true)));
    EXPECT_LT(chart.axes[0].scale.low, 51.23);
    EXPECT_GT(chart.axes[0].scale.high, 51.23);
}

TEST(ComputeChart, WithoutReadingsHasTimeTicksButNoSeries) {
    TrendData data;
    Chart chart = ComputeChart(data, ChartView{}, 800, 200);
    EXPECT_THAT(chart.series, IsEmpty());
    // The empty window still has time ticks, but with nothing drawn there are no axes.
    EXPECT_THAT(chart.axes, IsEmpty());
    EXPECT_FALSE(chart.timeTicks.seconds.empty());

    // Readings that have scrolled out of view keep their axis, at 0-1.
    Fill(data, 0x03, "V", 0, 10, [](double) { return 51.0; });
    // The reading at 5000 s moves the ten-minute window to 4400..5000, leaving 0x03's readings out
    // of view. 0x05 is not ticked, so it gets no series or axis.
    Fill(data, 0x05, "℃", 5000, 5000, [](double) { return 25.0; });
    chart = ComputeChart(data, ChartView{}, 800, 200);
    EXPECT_THAT(Addresses(chart), ElementsAre(0x03));
    EXPECT_THAT(chart.series[0].columns, IsEmpty());
    EXPECT_EQ(chart.axes[0].scale.low, 0);
    EXPECT_EQ(chart.axes[0].scale.high, 1);
}

TEST(ComputeChart, MapsTheAxisEndsToThePlotEdges) {
    TrendData data;
    Fill(data, 0x04, "A", 0, 600, [](double t) { return t < 300 ? -35 : 35; });
    const Chart chart = ComputeChart(data, ChartView{}, 800, 200);
    const AxisScale& scale = chart.axes[0].scale;
    // The -40..40 axis fills the 200 px height, top first, so 0 lands at 100. Time 0..600 s spans
    // the 800 px width, so 300 s lands at 400.
    EXPECT_EQ(PixelY(chart, scale, 40), 0);
    EXPECT_EQ(PixelY(chart, scale, -40), 200);
    EXPECT_EQ(PixelY(chart, scale, 0), 100);
    EXPECT_EQ(PixelX(chart, 0), 0);
    EXPECT_EQ(PixelX(chart, 300), 400);
    EXPECT_EQ(PixelX(chart, 600), 800);
}

// --- the values under the pointer ---

TEST(HoverAt, ReadsEachDrawnSeriesNearestToThePointersTime) {
    TrendData data;
    Fill(data, 0x03, "V", 0, 9, [](double t) { return 50 + t; });
    Fill(data, 0x04, "A", 0, 9, [](double t) { return -t; });
    Fill(data, 0x07, "Ah", 0, 2, [](double) { return 87.3; });  // stopped early
    ChartView view;
    view.span = TimeSpan::All;
    // All spans 0..9 s over 90 px: 10 px a second. So x = 41 is 4.1 s, nearest reading 4 s (54 V),
    // and x = 46 is nearest 5 s.
    const Chart chart = ComputeChart(data, view, 90, 100);

    const struct {
        double x;
        double seconds;
        double voltage;
        std::optional<double> charge;  // its readings stopped at 2 s
    } cases[] = {{0, 0, 50, 87.3},          {41, 4.1, 54, std::nullopt}, {46, 4.6, 55, std::nullopt},
                 {90, 9, 59, std::nullopt}, {-5, 0, 50, 87.3},           {30, 3, 53, 87.3}};
    for (const auto& c : cases) {
        const Hover hover = HoverAt(data, chart, c.x);
        EXPECT_DOUBLE_EQ(hover.seconds, c.seconds) << c.x;
        ASSERT_EQ(hover.readings.size(), 3u) << c.x;
        EXPECT_EQ(hover.readings[0].address, 0x03);
        EXPECT_EQ(hover.readings[0].value, c.voltage) << c.x;
        EXPECT_EQ(hover.readings[1].value, 50 - c.voltage) << c.x;
        EXPECT_EQ(hover.readings[2].value, c.charge) << c.x;
    }
    const LanguageScope chinese(Language::Chinese);
    // Clock times are cut to whole seconds, addresses are shown as four hex digits with H, and
    // values use the series' two decimals. A missing reading is shown as text in the current
    // language.
    EXPECT_EQ(HoverText(HoverAt(data, chart, 20)), "00:00:02  0003H 52.00 V  0004H -2.00 A  0007H 87.30 Ah");
    EXPECT_EQ(HoverText(HoverAt(data, chart, 41)), "00:00:04  0003H 54.00 V  0004H -4.00 A  0007H 无读数");
}

// A reading counts only near the pointer's time: within half a pixel column,
// or within the pace of its readings there.
TEST(HoverAt, ShowsNoReadingWhereTheNearestOneIsFarFromThePointersTime) {
    TrendData data;
    Fill(data, 0x03, "V", 0, 9, [](double t) { return 50 + t; });  // one a second, then none
    Fill(data, 0x04, "A", 300, 300, [](double) { return 1.5; });   // a lone reading at 300 s
    ChartView view;
    view.span = TimeSpan::All;
    const struct {
        // The window is 0..300 s, set by the lone current reading.
        int width;  // of the plot over 0-300 s
        double seconds;
        std::optional<double> voltage, current;
    } cases[] = {
        {300, 4.4, 54, std::nullopt},           // a second's pace reaches 4
        {300, 9.9, 59, std::nullopt},           // within a pace after the last reading
        {300, 11, std::nullopt, std::nullopt},  // two paces after it
        {300, 299.6, std::nullopt, 1.5},        // the lone reading within half a column (0.5 s)
        {300, 299.4, std::nullopt, std::nullopt},
        {30, 296, std::nullopt, 1.5},  // wide columns (10 s) reach half of theirs, 5 s
        {30, 13, 59, std::nullopt},
        {30, 15, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const Chart chart = ComputeChart(data, view, c.width, 100);
        // Converts the time back into an x position on this plot's width.
        const Hover hover = HoverAt(data, chart, c.seconds / 300 * c.width);
        ASSERT_EQ(hover.readings.size(), 2u) << c.seconds;
        EXPECT_EQ(hover.readings[0].value, c.voltage) << c.width << " px, " << c.seconds << " s";
        EXPECT_EQ(hover.readings[1].value, c.current) << c.width << " px, " << c.seconds << " s";
    }
}

TEST(HoverAt, LeavesOutSeriesWithoutReadingsInView) {
    TrendData data;
    Fill(data, 0x03, "V", 0, 10, [](double) { return 51.0; });
    Fill(data, 0x04, "A", 5000, 5600, [](double) { return 1.5; });
    // The ten-minute window is 5000..5600 s, so 0x03's readings at 0..10 s are out of view and its
    // hover entry is dropped.
    const Chart chart = ComputeChart(data, ChartView{}, 600, 100);
    const Hover hover = HoverAt(data, chart, 300);
    ASSERT_EQ(hover.readings.size(), 1u);
    EXPECT_EQ(hover.readings[0].address, 0x04);
    EXPECT_THAT(HoverAt(TrendData{}, ComputeChart(TrendData{}, ChartView{}, 600, 100), 10).readings, IsEmpty());
}

}  // namespace

namespace {

TEST(LayOutChart, LeavesRoomForTheAxesOnAlternateSides) {
    TrendData data;
    // Five series but four units, since 0x0C shares the "V" axis once ticked.
    for (auto [address, unit] : {std::pair{0x03, "V"}, {0x04, "A"}, {0x07, "Ah"}, {0x0B, "%"}, {0x0C, "V"}}) {
        Fill(data, address, unit, 0, 60, [](double) { return 1.0; });
    }
    ChartView view;
    view.ticked[0x0C] = true;
    // Axes alternate sides: 0 at the plot's left edge, 1 at its right, then 2 and 3 one axis width
    // further out on each side. Each side also keeps an 8 px margin.
    const Chart four = LayOutChart(data, view, 1000, 400);
    ASSERT_EQ(four.axes.size(), 4u);
    EXPECT_EQ(four.left, 2 * kAxisWidth + 8);
    EXPECT_EQ(four.width, 1000 - 2 * (2 * kAxisWidth + 8));
    EXPECT_EQ(four.top, kPlotTop);
    EXPECT_EQ(four.height, 400 - kPlotTop - kPlotBottom);
    EXPECT_EQ(AxisLineX(four, 0), four.left);
    EXPECT_EQ(AxisLineX(four, 1), four.left + four.width);
    EXPECT_EQ(AxisLineX(four, 2), four.left - kAxisWidth);
    EXPECT_EQ(AxisLineX(four, 3), four.left + four.width + kAxisWidth);

    view.ticked = {};
    view.ticked[0x03] = true;
    // With one axis only the left side holds an axis; the right keeps just the 8 px margin, hence
    // width 1000 - kAxisWidth - 16.
    const Chart one = LayOutChart(data, view, 1000, 400);
    EXPECT_EQ(one.left, kAxisWidth + 8);
    EXPECT_EQ(one.width, 1000 - kAxisWidth - 16);
}

}  // namespace
