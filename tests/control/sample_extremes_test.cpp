#include "control/sample_extremes.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "control/trend_series.h"

namespace {

// Any stretch of a day-sized series, against a scan of every sample: the same
// extremes, and each at its first occurrence (the chart draws min and max in
// the order they came).
TEST(SampleExtremes, OfAnyStretchAreThoseOfItsSamplesAtTheirFirstOccurrence) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> level(0, 9);  // few values, so that they repeat
    TrendSeries series;
    for (int i = 0; i < 70000; ++i) AppendSample(series, i, level(random) + (i % 4096 == 0 ? 100 : 0));
    const auto count = static_cast<std::uint32_t>(series.samples.size());
    std::uniform_int_distribution<std::uint32_t> place(0, count - 1);
    std::uniform_int_distribution<std::uint32_t> shortLength(1, 200);
    for (int round = 0; round < 2000; ++round) {
        const std::uint32_t begin = place(random);
        const std::uint32_t length = round % 4 == 0 ? place(random) : shortLength(random);
        const std::uint32_t end = std::min(count, begin + std::max(length, 1U));
        Extremes expected{series.samples[begin].value, series.samples[begin].value, begin, begin};
        for (std::uint32_t i = begin; i < end; ++i) {
            const double v = series.samples[i].value;
            if (v < expected.min) expected = {v, expected.max, i, expected.maxAt};
            if (v > expected.max) expected = {expected.min, v, expected.minAt, i};
        }
        const Extremes found = ExtremesOf(series.extremes, series.samples, begin, end);
        ASSERT_EQ(found.min, expected.min) << begin << ".." << end;
        ASSERT_EQ(found.max, expected.max) << begin << ".." << end;
        ASSERT_EQ(found.minAt, expected.minAt) << begin << ".." << end;
        ASSERT_EQ(found.maxAt, expected.maxAt) << begin << ".." << end;
    }
}

}  // namespace
