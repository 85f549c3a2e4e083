#pragma once
// The readings of every register that carries a number, one sample per
// decoded reply, kept for the trend chart.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "control/sample_extremes.h"
#include "control/trend_sample.h"
#include "registers/register_map.h"
#include "registers/reply_decoding.h"

// Samples come in through AppendSample only, which keeps the extremes of
// their blocks with them.
struct TrendSeries {
    std::vector<TrendSample> samples;  // oldest first, times never decreasing
    SampleExtremes extremes;           // of blocks of the samples, for the chart's columns
    std::string name;                  // "0003H 当前电压值", from the register map's remark
    std::string unit;                  // of the latest reading
    int decimals = 0;                  // digits after the point in the latest reading's text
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

// Appends the reading of every numeric row of the reply at time `seconds`.
// A time earlier than the newest one (the clock stepped back) counts as the
// newest, so the samples stay in order for the searches of the chart.
void AddReply(TrendData& data, double seconds, const DecodedReply& reply);

// "0003H 当前电压值": the address and the remark's first words.
std::string RegisterName(int address, std::string_view remark);

// Registers that have carried a number at least once, in address order.
std::vector<int> NumericRegisters(const TrendData& data);
