// trend_window_bench: one reply in the trend window with 24 hours of
// one-a-second readings present: the reply added to the trend, then the
// chart repainted (offscreen, 960 x 560 window, the default ticks), for the
// last 10 minutes and for all 24 hours. Prints the median and 90th
// percentile per reply, of the wall time and of the thread's CPU time (the
// one to read on a busy machine).
//
//   QT_QPA_PLATFORM=offscreen trend_window_bench [REPLIES]
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <string>
#include <vector>

#include "app/qt/trend_window.h"
#include "tests/support/decoded_replies.h"

namespace {

using Clock = std::chrono::steady_clock;

double ThreadCpuMicros() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

double Percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(share * static_cast<double>(values.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int replies = argc > 1 ? std::stoi(argv[1]) : 500;
    constexpr int kDay = 24 * 3600;

    std::vector<DecodedReply> decoded;
    for (int s = 0; s < 600; ++s) decoded.push_back(DecodeWithBuiltInMap(PackDischarging(s * 37)));

    TrendWindow window(nullptr);
    for (int s = 0; s < kDay; ++s) window.AddReply(s, decoded[static_cast<size_t>(s) % decoded.size()]);
    window.resize(960, 560);
    window.ShowTrend();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "trend_window_bench: the window was never shown\n");
        return 1;
    }
    QWidget* chart = window.findChild<QWidget*>("trendChart");
    auto* span = window.findChild<QComboBox*>("timeSpan");

    double seconds = kDay;
    for (int spanIndex : {1, 3}) {
        span->setCurrentIndex(spanIndex);
        std::vector<double> micros, cpuMicros;
        for (int i = 0; i < replies; ++i) {
            const auto start = Clock::now();
            const double cpuStart = ThreadCpuMicros();
            window.AddReply(seconds++, decoded[static_cast<size_t>(i) % decoded.size()]);
            chart->repaint();
            cpuMicros.push_back(ThreadCpuMicros() - cpuStart);
            micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        std::printf(
            "%s: reply added and chart repainted, wall median %.0f us (p90 %.0f), CPU median %.0f us "
            "(p90 %.0f), %d replies\n",
            span->currentText().toUtf8().constData(), Percentile(micros, 0.5), Percentile(micros, 0.9),
            Percentile(cpuMicros, 0.5), Percentile(cpuMicros, 0.9), replies);
    }
    return 0;
}
