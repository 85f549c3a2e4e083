// Saves a picture of the trend window with a live chart: an hour of a pack
// discharging, one reply a second, with the pointer resting on the chart.
//
//   qavn_trend_screenshot OUTPUT.png
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QTest>
#include <cstdio>

#include "app/qt/trend_window.h"
#include "tests/support/decoded_replies.h"

namespace {

bool Fail(const char* what) {
    std::fprintf(stderr, "qavn_trend_screenshot: %s\n", what);
    return false;
}

bool TakeScreenshot(const QString& output) {
    TrendWindow window(nullptr);
    window.resize(960, 560);
    const double start = static_cast<double>(QDateTime(QDate(2026, 5, 20), QTime(14, 0)).toSecsSinceEpoch());
    for (int s = 0; s < 3600; ++s) window.AddReply(start + s, DecodeWithBuiltInMap(PackDischarging(s)));
    window.findChild<QComboBox*>("timeSpan")->setCurrentIndex(2);
    window.ShowTrend();
    if (!QTest::qWaitForWindowExposed(&window)) return Fail("the window did not show");
    QWidget* chart = window.findChild<QWidget*>("trendChart");
    const Chart geometry = window.CurrentChart();
    QTest::mouseMove(chart, QPoint(geometry.left + geometry.width * 2 / 3, geometry.top + geometry.height / 2));
    QCoreApplication::processEvents();
    if (!window.grab().save(output)) return Fail("cannot write the picture");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: qavn_trend_screenshot OUTPUT.png\n");
        return 2;
    }
    return TakeScreenshot(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
