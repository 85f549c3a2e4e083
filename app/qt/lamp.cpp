#include "app/qt/lamp.h"

#include <QPainter>

Lamp::Lamp(QWidget* parent) : QWidget(parent) {}

void Lamp::SetColour(std::uint32_t colour) {
    if (colour == colour_) return;  // set on every received byte; repaint only on change
    colour_ = colour;
    update();
}

void Lamp::paintEvent(QPaintEvent*) {
    const QColor fill(static_cast<int>(colour_ & 0xFF), static_cast<int>((colour_ >> 8) & 0xFF),
                      static_cast<int>((colour_ >> 16) & 0xFF));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(fill.darker(160), 1));
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
