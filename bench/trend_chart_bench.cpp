// The trend in the core with 24 hours of one-a-second readings present:
// adding one more decoded reply, and computing the chart for an 800 x 400
// plot over the last 10 minutes and over all 24 hours.
#include <benchmark/benchmark.h>

#include <vector>

#include "control/chart_geometry.h"
#include "control/trend_series.h"
#include "tests/support/decoded_replies.h"

namespace {

constexpr int kDay = 24 * 3600;

// A few hundred distinct replies, repeated: decoding is not what is measured.
const std::vector<DecodedReply>& Replies() {
    static const std::vector<DecodedReply> replies = [] {
        std::vector<DecodedReply> decoded;
        for (int s = 0; s < 600; ++s) decoded.push_back(DecodeWithBuiltInMap(PackDischarging(s * 37)));
        return decoded;
    }();
    return replies;
}

TrendData& FullDay() {
    static TrendData data = [] {
        TrendData day;
        for (int s = 0; s < kDay; ++s) AddReply(day, s, Replies()[static_cast<size_t>(s) % Replies().size()]);
        return day;
    }();
    return data;
}

void AddReplyToAFullDay(benchmark::State& state) {
    TrendData data = FullDay();
    double seconds = kDay;
    size_t next = 0;
    for (auto _ : state) {
        AddReply(data, seconds++, Replies()[next++ % Replies().size()]);
        benchmark::DoNotOptimize(data.series[3].samples.back());
    }
    size_t bytes = 0;  // the samples and the extremes of their blocks
    for (const TrendSeries& series : data.series) {
        bytes += series.samples.size() * sizeof(TrendSample);
        for (const std::vector<Extremes>& level : series.extremes.levels) bytes += level.size() * sizeof(Extremes);
    }
    state.counters["MiB kept"] = static_cast<double>(bytes) / (1 << 20);
}

void ChartOfAFullDay(benchmark::State& state) {
    const TrendData& data = FullDay();
    ChartView view;
    view.span = static_cast<TimeSpan>(state.range(0));
    for (auto _ : state) {
        const Chart chart = ComputeChart(data, view, 800, 400);
        benchmark::DoNotOptimize(chart.series.data());
    }
    state.SetLabel(TimeSpanText(view.span));
}

}  // namespace

// Fixed iterations: every one adds to the series, and the day must not grow into a week.
BENCHMARK(AddReplyToAFullDay)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(20000)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);
BENCHMARK(ChartOfAFullDay)
    ->Arg(static_cast<int>(TimeSpan::TenMinutes))
    ->Arg(static_cast<int>(TimeSpan::All))
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
