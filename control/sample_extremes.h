#pragma once
// The minimum and maximum of blocks of a series' samples, kept up to date as
// samples come, so that the extremes of a stretch of a day's readings come
// from a few blocks instead of every sample.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "control/trend_sample.h"

// Of a stretch of samples: the extremes and where each first occurs.
struct Extremes {
    double min = 0;
    double max = 0;
    std::uint32_t minAt = 0;  // sample index
    std::uint32_t maxAt = 0;
};

// Level k holds one Extremes per block of 8^(k+1) samples, the last block
// possibly not yet full.
struct SampleExtremes {
    static constexpr int kLevels = 5;
    std::array<std::vector<Extremes>, kLevels> levels;
};

// Takes in the sample with this index, the next one after those already in.
void AddSample(SampleExtremes& extremes, std::uint32_t index, double value);

// The extremes of samples[begin, end), begin < end; `samples` are the samples
// that `extremes` took in, in order.
Extremes ExtremesOf(const SampleExtremes& extremes, std::span<const TrendSample> samples, std::uint32_t begin,
                    std::uint32_t end);
