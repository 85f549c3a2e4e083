#include "app/qt/trend_chart.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <array>

#include "app/qt/text.h"
#include "control/series_colour.h"

namespace {

constexpr int kTickLength = 4;

QPointF At(const Chart& chart, double x, double y) { return {chart.left + x, chart.top + y}; }

void PaintTimeAxis(QPainter& painter, const Chart& chart) {
    const QFontMetrics metrics = painter.fontMetrics();
    for (double seconds : chart.timeTicks.seconds) {
        const double x = chart.left + PixelX(chart, seconds);
        painter.setPen(QColor(0xE4, 0xE4, 0xE4));
        painter.drawLine(QPointF(x, chart.top), QPointF(x, chart.top + chart.height));
        painter.setPen(Qt::black);
        const QString text = ToQString(ClockText(seconds, chart.timeTicks.showSeconds));
        const int width = metrics.horizontalAdvance(text);
        painter.drawText(QPointF(x - width / 2.0, chart.top + chart.height + kTickLength + metrics.ascent()), text);
    }
}

void PaintValueAxis(QPainter& painter, const Chart& chart, size_t index) {
    const ValueAxis& axis = chart.axes[index];
    const QFontMetrics metrics = painter.fontMetrics();
    const int lineX = AxisLineX(chart, index);
    const bool left = AxisOnLeft(index);
    painter.setPen(Qt::black);
    painter.drawLine(lineX, chart.top, lineX, chart.top + chart.height);
    for (double tick : axis.scale.ticks) {
        const double y = chart.top + PixelY(chart, axis.scale, tick);
        if (index == 0) {
            painter.setPen(QColor(0xE4, 0xE4, 0xE4));
            painter.drawLine(QPointF(chart.left, y), QPointF(chart.left + chart.width, y));
            painter.setPen(Qt::black);
        }
        painter.drawLine(QPointF(lineX, y), QPointF(lineX + (left ? -kTickLength : kTickLength), y));
        const QString text = ToQString(TickText(tick, axis.scale.decimals));
        const int width = metrics.horizontalAdvance(text);
        const double textX = left ? lineX - kTickLength - 2 - width : lineX + kTickLength + 2;
        painter.drawText(QPointF(textX, y + metrics.ascent() / 2.0 - 1), text);
    }
    const QString unit = ToQString(axis.unit);
    const int width = metrics.horizontalAdvance(unit);
    painter.drawText(QPointF(left ? lineX - width : lineX, chart.top - 8), unit);
}

// A column's readings go in the order they came: a line through min then
// max, or max then min, joined to the neighbouring columns.
void PaintSeries(QPainter& painter, const Chart& chart, const DrawnSeries& series) {
    const AxisScale& scale = chart.axes[series.axis].scale;
    QPolygonF line;
    line.reserve(static_cast<qsizetype>(series.columns.size() * 2));
    for (const ColumnExtent& column : series.columns) {
        const double x = column.column + 0.5;
        const double first = column.minFirst ? column.min : column.max;
        const double second = column.minFirst ? column.max : column.min;
        line << At(chart, x, PixelY(chart, scale, first));
        if (second != first) line << At(chart, x, PixelY(chart, scale, second));
    }
    painter.setPen(QPen(SeriesColour(series.address), 0));  // cosmetic: the raster engine's fast line path
    if (line.size() == 1) {
        painter.drawEllipse(line.front(), 2, 2);
    } else {
        painter.drawPolyline(line);
    }
}

}  // namespace

QColor SeriesColour(int address) {
    const SeriesRgb rgb = SeriesColourOf(address);
    return QColor(rgb.red, rgb.green, rgb.blue);
}

TrendChart::TrendChart(const TrendData& data, const ChartView& view, QWidget* parent)
    : QWidget(parent), data_(data), view_(view) {
    setMouseTracking(true);
    setMinimumSize(400, 240);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

Chart TrendChart::Current() const { return LayOutChart(data_, view_, width(), height()); }

void TrendChart::Refresh() {
    update();
    if (!pointerX_) return;
    const Chart chart = Current();
    emit hovered(ToQString(HoverText(HoverAt(data_, chart, *pointerX_ - chart.left))));
}

void TrendChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const Chart chart = Current();
    if (chart.width < 2 || chart.height < 2) return;
    const QRectF plot(chart.left, chart.top, chart.width, chart.height);

    PaintTimeAxis(painter, chart);
    for (size_t i = 0; i < chart.axes.size(); ++i) PaintValueAxis(painter, chart, i);
    painter.setPen(QColor(0xA0, 0xA0, 0xA0));
    painter.drawRect(plot);
    if (data_.empty) {
        painter.setPen(Qt::darkGray);
        painter.drawText(plot, Qt::AlignCenter, Said(Message::ChartEmpty));
        return;
    }

    // Aliased one-pixel lines: antialiased ones through a day of columns take
    // the raster engine tens of milliseconds.
    painter.setClipRect(QRect(chart.left, chart.top, chart.width, chart.height).adjusted(-2, -2, 2, 2));
    for (const DrawnSeries& series : chart.series) PaintSeries(painter, chart, series);

    if (!pointerX_) return;
    const double x = *pointerX_ - chart.left;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
    painter.drawLine(At(chart, x, 0), At(chart, x, chart.height));
    const Hover hover = HoverAt(data_, chart, x);
    for (size_t i = 0; i < hover.readings.size(); ++i) {
        const HoverReading& reading = hover.readings[i];
        const DrawnSeries& series = *std::find_if(chart.series.begin(), chart.series.end(),
                                                  [&](const DrawnSeries& s) { return s.address == reading.address; });
        painter.setPen(SeriesColour(reading.address));
        painter.setBrush(SeriesColour(reading.address));
        painter.drawEllipse(At(chart, x, PixelY(chart, chart.axes[series.axis].scale, reading.value)), 3, 3);
    }
}

void TrendChart::mouseMoveEvent(QMouseEvent* event) {
    const Chart chart = Current();
    const int x = qRound(event->position().x());
    if (x < chart.left || x > chart.left + chart.width) {
        leaveEvent(event);
        return;
    }
    pointerX_ = x;
    update();
    emit hovered(ToQString(HoverText(HoverAt(data_, chart, x - chart.left))));
}

void TrendChart::leaveEvent(QEvent*) {
    if (!pointerX_) return;
    pointerX_.reset();
    update();
    emit hovered({});
}
