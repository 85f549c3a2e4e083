#pragma once
// The trend chart on the screen: paints what the core's chart geometry
// computed for the widget's size, and the values under the pointer.
#include <QColor>
#include <QImage>
#include <QWidget>
#include <optional>

#include "control/chart_geometry.h"
#include "control/trend_series.h"

// The colour of a register's line, also shown beside its tick.
QColor SeriesColour(int address);

class TrendChart : public QWidget {
    Q_OBJECT
public:
    TrendChart(const TrendData& data, const ChartView& view, QWidget* parent);

    // The chart for the widget's present size, as painted.
    Chart Current() const;
    // Repaints after new readings or another view; the read-out follows.
    void Refresh();

signals:
    // The time and values under the pointer, in a line; empty when it leaves.
    void hovered(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void PaintCanvas();

    const TrendData& data_;
    const ChartView& view_;
    std::optional<int> pointerX_;  // in the widget, while the pointer is over the plot
    QImage canvas_;                // kept between paints, to spare an allocation each time
};
