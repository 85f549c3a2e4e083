// window_reply_bench: the cost of one reply in the real window. Each reply's
// 105 bytes go through the serial port's arrival event into the program's
// handler as a line hands them over, a few at a wake-up with the event loop
// run between (so that work done per wake-up counts); the last rebuilds the
// 50 rows, then the list view takes the changes and repaints (offscreen).
// Prints the median, 90th percentile and maximum per reply, and the medians
// of the two parts: the bytes through the handler and the wake-ups, and the
// view catching up.
//
//   QT_QPA_PLATFORM=offscreen window_reply_bench [REPLIES]
#include <QApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "interfaces/control_names.h"
#include "app/qt/program.h"
#include "app/qt/register_list.h"
#include "tests/support/replies.h"

namespace {

using Clock = std::chrono::steady_clock;

// A meter under load; `step` moves the measured values so every reply changes the table.
Registers Measured(int step) {
    Registers r = PackInUse();
    r[0x03] = static_cast<std::uint16_t>(r[0x03] - step % 7);
    r[0x04] = static_cast<std::uint16_t>(r[0x04] + step % 11);
    r[0x07] = static_cast<std::uint16_t>(r[0x07] - step % 5);
    r[0x08] = static_cast<std::uint16_t>(r[0x08] + step % 3);
    return r;
}

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

double Percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(share * static_cast<double>(values.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settings;  // leave the user's own settings alone
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    QApplication application(argc, argv);
    const int replies = argc > 1 ? std::stoi(argv[1]) : 2000;
    constexpr int kWarmUp = 100;

    Program program;
    program.window().show();
    if (!QTest::qWaitForWindowExposed(&program.window())) {
        std::fprintf(stderr, "window_reply_bench: the window was never shown\n");
        return 1;
    }
    QWidget* viewport = program.window().RegisterList().viewport();
    PaintCounter counter;
    viewport->installEventFilter(&counter);

    std::vector<Bytes> frames;
    for (int step = 0; step < 16; ++step) frames.push_back(ReadReply(Measured(step)));

    std::vector<double> micros, handlerMicros, viewMicros;
    micros.reserve(static_cast<size_t>(replies));
    handlerMicros.reserve(static_cast<size_t>(replies));
    viewMicros.reserve(static_cast<size_t>(replies));
    int unpainted = 0;
    for (int i = 0; i < kWarmUp + replies; ++i) {
        const Bytes& frame = frames[static_cast<size_t>(i) % frames.size()];
        const int paintsBefore = counter.paints;
        program.host().session.awaitedAddress = 1;  // the read request this reply answers is out
        const Clock::time_point start = Clock::now();
        // At 115200 bit/s a serial adapter hands over about 16 bytes a wake-up.
        constexpr size_t kBytesPerWakeUp = 16;
        for (size_t at = 0; at < frame.size(); at += kBytesPerWakeUp) {
            if (at > 0) QCoreApplication::processEvents();
            const size_t end = std::min(frame.size(), at + kBytesPerWakeUp);
            emit program.port().bytesReceived(
                QByteArray(reinterpret_cast<const char*>(frame.data() + at), static_cast<qsizetype>(end - at)));
        }
        const Clock::time_point handled = Clock::now();
        // The view hears of the new rows from the event loop, and repaints from there too.
        for (int round = 0; round < 10 && counter.paints == paintsBefore; ++round) QCoreApplication::processEvents();
        const Clock::time_point end = Clock::now();
        if (counter.paints == paintsBefore) ++unpainted;
        if (i < kWarmUp) continue;
        const auto us = [](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
        micros.push_back(us(end - start));
        handlerMicros.push_back(us(handled - start));
        viewMicros.push_back(us(end - handled));
    }

    const std::string shown = program.window().RowTitle(control::kRegisterList, 3);
    if (program.host().session.rejectedReplies != 0 || shown.empty() || unpainted > 0) {
        std::fprintf(stderr, "window_reply_bench: replies were not all shown (%d ignored, %d not repainted)\n",
                     program.host().session.rejectedReplies, unpainted);
        return 1;
    }
    std::printf("replies=%d\nmedian_us=%.1f\np90_us=%.1f\nmax_us=%.1f\n", replies, Percentile(micros, 0.5),
                Percentile(micros, 0.9), Percentile(micros, 1.0));
    std::printf("handler_median_us=%.1f\nview_median_us=%.1f\n", Percentile(handlerMicros, 0.5),
                Percentile(viewMicros, 0.5));
    std::printf("goal: median under 450 us (5 %% of the 9.1 ms a reply takes on the wire at 115200 bit/s)\n");
    return 0;
}
