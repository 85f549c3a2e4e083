/*
 * Paints the trend chart that LayOutChart computes for the widget's size, plus a read-out that
 * follows the pointer. paintEvent renders into a kept device-pixel image: axes and grid through
 * QPainter, each series by writing its pixel runs straight into the image, then a dashed pointer
 * line with a dot per value. Mouse moves keep the pointer's x while it is over the plot and emit
 * the hover text. Refresh repaints and emits that text again for new data.
 */
#include "app/qt/trend_chart.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "app/qt/text.h"
#include "control/pixel_runs.h"
#include "control/series_colour.h"

namespace {

constexpr int kTickLength = 4;

QPointF At(const Chart& chart, double x, double y) { return {chart.left + x, chart.top + y}; }

void PaintTimeAxis(QPainter& painter, const Chart& chart) {
    const QFontMetrics metrics = painter.fontMetrics();
    for (double seconds : chart.timeTicks.seconds) {
        const double x = chart.left + PixelX(chart, seconds);
        painter.setPen(QColor(0xE4, 0xE4, 0xE4));
        // A grey grid line runs the full plot height. The label is centred under it, with its
        // baseline one tick length plus one ascent below the plot.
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
        // Only the first axis draws horizontal grid lines, so several axes do not lay crossing
        // grids over the plot.
        if (index == 0) {
            painter.setPen(QColor(0xE4, 0xE4, 0xE4));
            painter.drawLine(QPointF(chart.left, y), QPointF(chart.left + chart.width, y));
            painter.setPen(Qt::black);
        }
        painter.drawLine(QPointF(lineX, y), QPointF(lineX + (left ? -kTickLength : kTickLength), y));
        const QString text = ToQString(TickText(tick, axis.scale.decimals));
        const int width = metrics.horizontalAdvance(text);
        // On left axes the labels are right-aligned and end 2 pixels before the outward tick; on
        // right axes they start 2 pixels past it. Adding half the ascent puts the text's middle
        // near the tick.
        const double textX = left ? lineX - kTickLength - 2 - width : lineX + kTickLength + 2;
        painter.drawText(QPointF(textX, y + metrics.ascent() / 2.0 - 1), text);
    }
    const QString unit = ToQString(axis.unit);
    const int width = metrics.horizontalAdvance(unit);
    // The unit sits 8 pixels above the plot. It ends at a left axis line or starts at a right one.
    painter.drawText(QPointF(left ? lineX - width : lineX, chart.top - 8), unit);
}

// Fills each run of the series straight into the canvas' pixels (the
// raster engine would blend every pixel of a day's tall column lines), and
// strokes only the lines across columns without readings.
void PaintSeries(QPainter& painter, QImage& canvas, const Chart& chart, const DrawnSeries& series) {
    const std::vector<PixelRun> runs = PixelRuns(chart, series);
    if (runs.empty()) return;
    const QColor colour = SeriesColour(series.address);
    painter.setPen(QPen(colour, 0));  // cosmetic: the raster engine's fast line path
    const auto centre = [&](int column, int row) { return At(chart, column + 0.5, row + 0.5); };
    // A single run one pixel tall would be a lone pixel, so it is drawn as a dot of radius 2
    // instead.
    if (runs.size() == 1 && runs[0].top == runs[0].bottom) {
        painter.drawEllipse(centre(runs[0].column, runs[0].top), 2, 2);
        return;
    }
    for (size_t i = 1; i < runs.size(); ++i) {
        // Runs in neighbouring columns join through their filled pixels. Only a gap of columns
        // gets a line, from the last row of one run to the first row of the next, through pixel
        // centres.
        if (runs[i].column == runs[i - 1].column + 1) continue;
        painter.drawLine(centre(runs[i - 1].column, runs[i - 1].lastRow), centre(runs[i].column, runs[i].firstRow));
    }

    // Device pixels: a logical pixel is ratio of them each way.
    const double ratio = canvas.devicePixelRatio();
    // Flooring both ends makes neighbouring columns share an edge. At ratio 1.5, logical x 3
    // covers device pixels 4–5 and logical x 4 covers pixel 6 alone, with no gap and no overlap.
    const auto device = [ratio](int logical) { return static_cast<int>(std::floor(logical * ratio)); };
    // QColor(r, g, b) is opaque, so this value is the same in the premultiplied format and can be
    // stored as it is.
    const QRgb rgb = colour.rgba();
    const qsizetype stride = canvas.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    auto* pixels = reinterpret_cast<QRgb*>(canvas.bits());
    for (const PixelRun& run : runs) {
        const int xFrom = device(chart.left + run.column), xTo = device(chart.left + run.column + 1);
        const int yFrom = device(chart.top + run.top), yTo = device(chart.top + run.bottom + 1);
        for (int y = yFrom; y < yTo; ++y) {
            QRgb* row = pixels + y * stride;
            for (int x = xFrom; x < xTo; ++x) row[x] = rgb;
        }
    }
}

}  // namespace

QColor SeriesColour(int address) {
    const SeriesRgb rgb = SeriesColourOf(address);
    return QColor(rgb.red, rgb.green, rgb.blue);
}

TrendChart::TrendChart(const TrendData& data, const ChartView& view, QWidget* parent)
    : QWidget(parent), data_(data), view_(view) {
    // Mouse tracking delivers moves with no button pressed, which the read-out needs. The opaque
    // attribute skips clearing the background, because paintEvent covers the whole widget with the
    // canvas.
    setMouseTracking(true);
    setMinimumSize(400, 240);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

Chart TrendChart::Current() const { return LayOutChart(data_, view_, width(), height()); }

void TrendChart::Refresh() {
    update();
    if (!pointerX_) return;
    const Chart chart = Current();
    // The pointer stayed where it was while the data or the view changed, so the read-out is
    // worked out again for the same x.
    emit hovered(ToQString(HoverText(HoverAt(data_, chart, *pointerX_ - chart.left))));
}

// The chart is painted into an image of the widget's own pixels, whose series
// runs are written directly, then shown in one copy.
void TrendChart::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // The canvas is sized in device pixels and is only reallocated when that size changes. The
    // ratio set on it lets the painter keep working in logical pixels.
    if (canvas_.size() != pixels) canvas_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    canvas_.setDevicePixelRatio(ratio);
    PaintCanvas();
    QPainter(this).drawImage(0, 0, canvas_);
}

void TrendChart::PaintCanvas() {
    QPainter painter(&canvas_);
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
    for (const DrawnSeries& series : chart.series) PaintSeries(painter, canvas_, chart, series);

    if (!pointerX_) return;
    const double x = *pointerX_ - chart.left;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
    painter.drawLine(At(chart, x, 0), At(chart, x, chart.height));
    const Hover hover = HoverAt(data_, chart, x);
    for (const HoverReading& reading : hover.readings) {
        if (!reading.value) continue;
        // The iterator is dereferenced without a check, so the address of every hover reading must
        // be among chart.series.
        const DrawnSeries& series = *std::find_if(chart.series.begin(), chart.series.end(),
                                                  [&](const DrawnSeries& s) { return s.address == reading.address; });
        painter.setPen(SeriesColour(reading.address));
        painter.setBrush(SeriesColour(reading.address));
        painter.drawEllipse(At(chart, x, PixelY(chart, chart.axes[series.axis].scale, *reading.value)), 3, 3);
    }
}

void TrendChart::mouseMoveEvent(QMouseEvent* event) {
    const Chart chart = Current();
    const int x = qRound(event->position().x());
    // A position outside the plot's horizontal span, its edges included, counts as leaving and
    // clears the read-out.
    if (x < chart.left || x > chart.left + chart.width) {
        leaveEvent(event);
        return;
    }
    pointerX_ = x;
    update();
    emit hovered(ToQString(HoverText(HoverAt(data_, chart, x - chart.left))));
}

void TrendChart::leaveEvent(QEvent*) {
    // Only the first leave repaints and emits, so further moves beyond the plot do not repeat it.
    if (!pointerX_) return;
    pointerX_.reset();
    update();
    emit hovered({});
}
