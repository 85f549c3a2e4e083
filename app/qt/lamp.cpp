#include "app/qt/lamp.h"

#include <QPainter>

// The lamp changes colour twice a reply. It paints its own part of the
// window's background, so the window behind it is not painted with it.
Lamp::Lamp(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void Lamp::SetColour(std::uint32_t colour) {
    if (colour == colour_) return;  // set on every received byte; repaint only on change
    colour_ = colour;
    update();
}

void Lamp::paintEvent(QPaintEvent*) {
    const QColor fill(static_cast<int>(colour_ & 0xFF), static_cast<int>((colour_ >> 8) & 0xFF),
                      static_cast<int>((colour_ >> 16) & 0xFF));
    QPainter painter(this);
    painter.fillRect(rect(), palette().brush(backgroundRole()));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(fill.darker(160), 1));
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
