// trend_memory_bench: the trend of a long run, fed through the core as the
// window feeds it: 30 days of replies at one a second, then a day at one
// every 0.05 s. For each, the memory the trend's readings take and the time
// to compute the chart of "all" (and of the last 10 minutes) for an
// 800 x 400 plot: the median and the 90th percentile of the thread's CPU time.
//
//   trend_memory_bench [DAYS_AT_1S]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "control/chart_geometry.h"
#include "control/trend_series.h"
#include "tests/support/decoded_replies.h"

namespace {

double ThreadCpuMicros() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

void ReportChart(const TrendData& data, TimeSpan span) {
    ChartView view;
    view.span = span;
    std::vector<double> micros;
    for (int run = 0; run < 41; ++run) {
        const double start = ThreadCpuMicros();
        const Chart chart = ComputeChart(data, view, 800, 400);
        micros.push_back(ThreadCpuMicros() - start);
        if (chart.series.empty()) std::abort();
    }
    std::sort(micros.begin(), micros.end());
    std::printf("  chart of %s: %.0f us median, %.0f us p90\n", TimeSpanText(span).c_str(), micros[micros.size() / 2],
                micros[micros.size() * 9 / 10]);
}

void Run(const char* what, double seconds, double interval) {
    // An hour of a discharge, decoded before and fed again and again.
    std::vector<DecodedReply> hour;
    for (int s = 0; s < 3600; s += 6) hour.push_back(DecodeWithBuiltInMap(PackDischarging(s)));
    TrendData data;
    const double start = ThreadCpuMicros();
    size_t replies = 0;
    for (double t = 0; t < seconds; t += interval, ++replies) AddReply(data, 1.7e9 + t, hour[replies % hour.size()]);
    const double addMicros = (ThreadCpuMicros() - start) / static_cast<double>(replies);
    std::printf("%s: %zu replies, %zu series, %.1f MiB kept, %.2f us per reply added\n", what, replies,
                NumericRegisters(data).size(), static_cast<double>(TrendBytes(data)) / (1 << 20), addMicros);
    ReportChart(data, TimeSpan::All);
    ReportChart(data, TimeSpan::TenMinutes);
}

}  // namespace

int main(int argc, char** argv) {
    const double days = argc > 1 ? std::atof(argv[1]) : 30;
    char what[64];
    std::snprintf(what, sizeof what, "%g days at 1 s", days);
    Run(what, days * 86400, 1);
    Run("1 day at 0.05 s", 86400, 0.05);
    return 0;
}
