/*
 * Paints the window icon onto a transparent 48 x 48 ARGB image with antialiasing, layer by layer,
 * then wraps the image as an icon.
 */
#include "app/qt/meter_icon.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

QIcon MeterIcon() {
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // Case and display.
    p.setPen(QPen(QColor(40, 48, 60), 2));
    p.setBrush(QColor(70, 82, 100));
    // The case spans x 3 to 45 and y 5 to 43; the display below sits 5 px inside it on three
    // sides.
    p.drawRoundedRect(QRectF(3, 5, 42, 38), 6, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(236, 242, 230));
    p.drawRoundedRect(QRectF(8, 10, 32, 22), 3, 3);

    // Scale from red (empty) to green (full), and the needle.
    QPainterPath scale;
    scale.arcMoveTo(QRectF(12, 14, 24, 24), 160);
    // A 24 px circle, from 160 degrees swept -140, that is clockwise to 20 degrees: a top arc
    // running from left to right.
    scale.arcTo(QRectF(12, 14, 24, 24), 160, -140);
    // The gradient runs across the circle's width, x 12 to 36, so the arc's left end is red and
    // its right end green.
    QLinearGradient colours(12, 0, 36, 0);
    colours.setColorAt(0, QColor(220, 50, 40));
    colours.setColorAt(1, QColor(40, 170, 60));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QBrush(colours), 3, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(scale);
    p.setPen(QPen(QColor(30, 30, 30), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24, 27), QPointF(31, 17));

    // Two terminals, as on a battery.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 50, 40));
    p.drawEllipse(QPointF(14, 37.5), 2.5, 2.5);
    p.setBrush(QColor(30, 30, 30));
    p.drawEllipse(QPointF(34, 37.5), 2.5, 2.5);
    // Painting must end before the image is turned into a pixmap.
    p.end();
    return QIcon(QPixmap::fromImage(image));
}
