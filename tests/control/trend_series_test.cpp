/*
 * Checks how decoded replies become one series per register, how a register's name is cut from its
 * remark, and how a series folds samples older than the full-resolution span into per-minute
 * summaries. Sawtooth builds a series by appending each sample and folding right after it, so the
 * folding tests see the series in the state it reaches after each step. Those tests then read the
 * two parts back through ColumnExtents, ComputeChart and HoverAt to show that the chart treats
 * folded minutes and full samples alike.
 */
#include "control/trend_series.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "control/chart_geometry.h"
#include "tests/support/decoded_replies.h"

namespace {

using ::testing::_;
using ::testing::ElementsAre;
using ::testing::FieldsAre;

DecodedReply Decode(const Registers& registers) { return DecodeWithBuiltInMap(registers); }

TEST(TrendAddReply, KeepsOneSamplePerReplyForEveryRegisterThatCarriesANumber) {
    Registers registers = PackInUse();
    const DecodedReply first = Decode(registers);
    // With two decimals, a raw value of 5130 reads as 51.30 and 1490 reads as 14.90.
    registers[0x03] = 5130;  // 51.30 V
    registers[0x04] = 1490;  // 14.90 A
    const DecodedReply second = Decode(registers);

    TrendData data;
    AddReply(data, 100.0, first);
    AddReply(data, 101.5, second);

    // Each sample keeps the time passed to AddReply and the value scaled by the register's
    // decimals, while the unit, decimals and name come from the built-in map.
    EXPECT_THAT(data.series[0x03].samples, ElementsAre(FieldsAre(100.0, 51.23), FieldsAre(101.5, 51.30)));
    EXPECT_EQ(data.series[0x03].unit, "V");
    EXPECT_EQ(data.series[0x03].decimals, 2);
    EXPECT_EQ(data.series[0x03].name, "0003H 当前电压值");
    EXPECT_THAT(data.series[0x04].samples, ElementsAre(FieldsAre(100.0, 15.20), FieldsAre(101.5, 14.90)));
    EXPECT_EQ(data.firstSeconds, 100.0);
    EXPECT_EQ(data.lastSeconds, 101.5);

    // The expected list holds every address whose decoded row has a reading, in address order;
    // every other register gets no samples at all.
    std::vector<int> numeric;
    for (int address = 0; address < kRegisterCount; ++address) {
        if (first.rows[static_cast<size_t>(address)].reading) numeric.push_back(address);
    }
    EXPECT_EQ(NumericRegisters(data), numeric);
    for (int address = 0; address < kRegisterCount; ++address) {
        const bool isNumeric = first.rows[static_cast<size_t>(address)].reading.has_value();
        EXPECT_EQ(data.series[static_cast<size_t>(address)].samples.size(), isNumeric ? 2u : 0u) << address;
    }
}

TEST(TrendAddReply, KeepsSamplesInOrderWhenTheClockStepsBack) {
    const DecodedReply reply = Decode(PackInUse());
    TrendData data;
    AddReply(data, 500.0, reply);
    // A time of 490 is stored as 500, the latest time so far, so samples never go back in time,
    // and firstSeconds stays at 500.
    AddReply(data, 490.0, reply);
    AddReply(data, 501.0, reply);
    EXPECT_THAT(data.series[0x03].samples,
                ElementsAre(FieldsAre(500.0, 51.23), FieldsAre(500.0, 51.23), FieldsAre(501.0, 51.23)));
    EXPECT_EQ(data.firstSeconds, 500.0);
}

TEST(TrendRegisterName, IsTheAddressAndTheRemarksFirstWords) {
    const struct {
        int address;
        const char* remark;
        const char* name;
    } cases[] = {
        {0x03, "地址:0003H 当前电压值，小数位受地址0002H高位控制", "0003H 当前电压值"},
        {0x07, "地址:0007H 当前剩余Ah电量 1位小数", "0007H 当前剩余Ah电量"},
        {0x0B, "地址:000BH 剩余电量百分比 2位小数", "000BH 剩余电量百分比"},
        {0x2A, "温度", "002AH 温度"},  // a remark edited by hand
        {0x05, "", "0005H"},
    };
    // Each name is the address in four hex digits with H, then the remark's first words after its
    // own address label, ending at a comma or space; a remark without the label is kept whole, and
    // an empty one leaves the address alone.
    for (const auto& c : cases) EXPECT_EQ(RegisterName(c.address, c.remark), c.name) << c.remark;
}

// --- the full-resolution day and the minutes before it ---

// A sawtooth that climbs from 0 to 59 in each minute: every whole minute has
// minimum 0, maximum 59 (after it) and mean 29.5.
TrendSeries Sawtooth(int seconds, int perSecond) {
    TrendSeries series;
    for (int i = 0; i < seconds * perSecond; ++i) {
        const double t = static_cast<double>(i) / perSecond;
        // The value is the whole seconds within the minute: at 20 per second, t = 61.55 gives 1.
        AppendSample(series, t, std::floor(std::fmod(t, 60)));
        FoldOldSamples(series, t);
    }
    return series;
}

TEST(TrendFolding, KeepsTheLastDayInFullAndEachMinuteBeforeItAsItsExtremesAndMean) {
    // Twenty-six hours at one sample a second makes 93,600 samples, which leaves about two hours
    // beyond the day to fold.
    const TrendSeries series = Sawtooth(26 * 3600, 1);
    const double newest = 26 * 3600 - 1;
    ASSERT_FALSE(series.minutes.empty());
    EXPECT_EQ(series.samples.back().seconds, newest);
    EXPECT_LE(series.samples.front().seconds, newest - kFullResolutionSeconds);         // a day at least,
    EXPECT_GE(series.samples.front().seconds, newest - kFullResolutionSeconds - 3600);  // an hour more at most
    // The minutes join the samples without a gap or an overlap.
    EXPECT_EQ(series.minutes.front().minute, 0);
    EXPECT_EQ(series.minutes.back().minute + 1, static_cast<int>(series.minutes.size()));
    // The n folded minutes end at n * 60 seconds, which is exactly where the first kept sample
    // lies.
    EXPECT_EQ(series.minutes.size() * 60.0, series.samples.front().seconds);
    for (const MinuteSummary& minute : series.minutes) {
        ASSERT_THAT(minute, FieldsAre(_, 0.0F, 59.0F, 29.5F, true)) << minute.minute;
    }
    // The chart sees both parts alike: a column a minute, each 0 to 59.
    const std::vector<ColumnExtent> columns = ColumnExtents(series, {0, 26 * 3600}, 26 * 60);
    ASSERT_EQ(columns.size(), 26U * 60U);
    for (size_t c = 0; c < columns.size(); ++c) {
        ASSERT_EQ(columns[c], (ColumnExtent{static_cast<int>(c), 0, 59, true})) << c;
    }
    // The pointer over a folded minute reads its mean; over the last day, the reading.
    TrendData data;
    data.series[0x03] = series;
    data.empty = false;
    data.lastSeconds = newest;
    ChartView view;
    view.span = TimeSpan::All;
    const Chart chart = ComputeChart(data, view, 26 * 60, 100);
    EXPECT_EQ(HoverAt(data, chart, 1.5).readings.at(0).value, 29.5);  // 90 s: the middle of minute 1
    // At the right edge the pointer reads the newest sample: 93,599 seconds is 59 seconds into its
    // minute.
    EXPECT_EQ(HoverAt(data, chart, 26 * 60).readings.at(0).value, 59);
}

TEST(TrendFolding, KeepsAtMostADaysWorthOfSamplesWhenPollingFasterThanOnceASecond) {
    // At 20 readings a second, a day would hold 1,728,000 samples, so here the sample count, not
    // the day, bounds the full part.
    const TrendSeries series = Sawtooth(3 * 3600, 20);  // 216,000 readings
    EXPECT_GE(series.samples.size(), kFullResolutionSamples);
    // Folding may leave up to an eighth more than kFullResolutionSamples in place.
    EXPECT_LE(series.samples.size(), kFullResolutionSamples + kFullResolutionSamples / 8);
    EXPECT_EQ(series.minutes.size() * 60.0, series.samples.front().seconds);
    for (const MinuteSummary& minute : series.minutes) {
        ASSERT_THAT(minute, FieldsAre(_, 0.0F, 59.0F, 29.5F, true)) << minute.minute;
    }
}

}  // namespace
