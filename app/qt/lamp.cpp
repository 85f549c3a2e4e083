#include "app/qt/lamp.h"

#include <QPainter>
#include <cmath>

namespace {

void DrawLamp(QPainter& painter, const QRect& rect, const QBrush& background, std::uint32_t colour) {
    const QColor fill(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                      static_cast<int>((colour >> 16) & 0xFF));
    painter.fillRect(rect, background);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(fill.darker(160), 1));
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5));
}

}  // namespace

// The lamp changes colour twice a reply. It paints its own part of the
// window's background, so the window behind it is not painted with it.
Lamp::Lamp(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void Lamp::SetColour(std::uint32_t colour) {
    if (colour == colour_) return;  // set on every received byte; repaint only on change
    colour_ = colour;
    update();
}

// Each colour is drawn once and its picture kept: an antialiased circle costs
// more to draw than the rest of a reply's repaint. A patterned or see-through
// background would not come out the same in a picture, nor would the circle
// at a fractional scale, where the lamp may sit between device pixels; it is
// then drawn each time.
void Lamp::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QBrush& background = palette().brush(backgroundRole());
    const qreal ratio = devicePixelRatioF();
    if (background.style() != Qt::SolidPattern || !background.isOpaque() || ratio != std::floor(ratio)) {
        return DrawLamp(painter, rect(), background, colour_);
    }
    if (size() != picturedSize_ || ratio != picturedRatio_ || background != picturedBackground_) {
        pictures_.clear();
        picturedSize_ = size();
        picturedRatio_ = ratio;
        picturedBackground_ = background;
    }
    auto picture = pictures_.find(colour_);
    if (picture == pictures_.end()) {
        QPixmap drawn(size() * ratio);
        drawn.setDevicePixelRatio(ratio);
        QPainter onPicture(&drawn);
        DrawLamp(onPicture, rect(), background, colour_);
        onPicture.end();
        picture = pictures_.emplace(colour_, drawn).first;
    }
    painter.drawPixmap(0, 0, picture->second);
}
