// The lamp keeps a picture of each colour it has shown: whatever colours came
// before, and after its background changes, it shows its colour now on the
// background now.
#include <QImage>
#include <QPalette>
#include <QWidget>
#include <gtest/gtest.h>

#include "app/qt/lamp.h"

namespace {

constexpr std::uint32_t kGreen = 0x0000FF00;  // 0x00BBGGRR
constexpr std::uint32_t kRed = 0x000000FF;

struct Seen {
    QRgb centre;
    QRgb corner;
};

Seen Look(Lamp& lamp) {
    const QImage picture = lamp.grab().toImage();
    return {picture.pixel(picture.width() / 2, picture.height() / 2), picture.pixel(0, 0)};
}

TEST(LampTest, ShowsItsColourNowOnTheBackgroundNow) {
    QWidget window;
    auto* lamp = new Lamp(&window);
    lamp->setGeometry(10, 10, 20, 20);
    window.show();

    const QRgb background = window.palette().color(QPalette::Window).rgb();
    for (const std::uint32_t colour : {kGreen, kRed, kGreen, kRed}) {
        lamp->SetColour(colour);
        const Seen seen = Look(*lamp);
        EXPECT_EQ(seen.centre, colour == kGreen ? qRgb(0, 255, 0) : qRgb(255, 0, 0)) << std::hex << colour;
        EXPECT_EQ(seen.corner, background);
    }

    QPalette blue = window.palette();
    blue.setColor(QPalette::Window, Qt::blue);
    window.setPalette(blue);
    const Seen seen = Look(*lamp);
    EXPECT_EQ(seen.centre, qRgb(255, 0, 0));
    EXPECT_EQ(seen.corner, qRgb(0, 0, 255));
}

}  // namespace
