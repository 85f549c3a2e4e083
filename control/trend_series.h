#pragma once
// The readings of every register that carries a number, one sample per
// decoded reply, kept for the trend chart: the last day in full, older ones
// as a minimum, maximum and mean per minute, so that a month's run keeps a
// bounded amount of memory at any polling rate.
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "control/sample_extremes.h"
#include "control/trend_sample.h"
#include "registers/register_map.h"
#include "registers/reply_decoding.h"

// A minute of a series' readings once they are older than the full-resolution part.
struct MinuteSummary {
    std::int32_t minute = 0;  // local seconds / 60 of its start
    float min = 0;
    float max = 0;
    float mean = 0;
    bool minFirst = true;  // the minimum came before the maximum
};

// The time a minute's summary stands for: its middle.
double MinuteSeconds(const MinuteSummary& summary);

// The full-resolution part: the last 24 hours, but at most one sample a
// second's worth of them (kFullResolutionSamples), so that polling faster
// than once a second folds earlier instead of growing without bound.
inline constexpr double kFullResolutionSeconds = 24 * 3600;
inline constexpr size_t kFullResolutionSamples = 86'400;

// Samples come in through AppendSample only, which keeps the extremes of
// their blocks with them.
struct TrendSeries {
    std::deque<MinuteSummary> minutes;  // oldest first, all before the samples
    std::vector<TrendSample> samples;   // oldest first, times never decreasing
    SampleExtremes extremes;            // of blocks of the samples, for the chart's columns
    std::string name;                   // "0003H 当前电压值", from the register map's remark
    std::string unit;                   // of the latest reading
    int decimals = 0;                   // digits after the point in the latest reading's text
};

// Indexed by register address; a register that never carried a number has no samples.
struct TrendData {
    std::array<TrendSeries, kRegisterCount> series;
    bool empty = true;
    double firstSeconds = 0;  // of the oldest reply kept; meaningful once not empty
    double lastSeconds = 0;   // of the newest reply
};

// Appends one sample; `seconds` is not before the last sample's.
void AppendSample(TrendSeries& series, double seconds, double value);

// Folds the samples that fell out of the full-resolution part, as of the
// newest time `seconds`, into minute summaries. It folds whole minutes, an
// hour's or an eighth of the samples' worth at a time, so that the extremes
// of the samples left are rebuilt seldom.
void FoldOldSamples(TrendSeries& series, double seconds);

// The memory the trend's readings take, in bytes.
size_t TrendBytes(const TrendData& data);

// Appends the reading of every numeric row of the reply at time `seconds`.
// A time earlier than the newest one (the clock stepped back) counts as the
// newest, so the samples stay in order for the searches of the chart.
void AddReply(TrendData& data, double seconds, const DecodedReply& reply);

// "0003H 当前电压值": the address and the remark's first words.
std::string RegisterName(int address, std::string_view remark);

// Registers that have carried a number at least once, in address order.
std::vector<int> NumericRegisters(const TrendData& data);
