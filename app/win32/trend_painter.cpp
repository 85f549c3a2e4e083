/*
 * Paints a chart in GDI from geometry that the core has already computed. The order is: white
 * background, time grid and labels, value axes, then the plot frame. After that comes either the
 * empty-data message, or the series and the hover marker clipped near the plot. Every pen and
 * brush this file creates is held by Selected, which puts the old object back and deletes the new
 * one at the end of the scope. PaintChart returns how many series have columns.
 */
#include "app/win32/trend_painter.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/win32/wide_text.h"
#include "control/pixel_runs.h"
#include "control/series_colour.h"
#include "messages/messages.h"

namespace {

constexpr int kTickLength = 4;
constexpr COLORREF kGrid = RGB(0xE4, 0xE4, 0xE4);
constexpr COLORREF kFrame = RGB(0xA0, 0xA0, 0xA0);
constexpr COLORREF kInk = RGB(0, 0, 0);
constexpr COLORREF kQuiet = RGB(0x80, 0x80, 0x80);

// A pen or brush selected for a scope, then put back and deleted.
class Selected {
public:
    // Destruction selects the old object back in before deleting `object_`, so the DC never holds
    // a deleted object.
    Selected(HDC dc, HGDIOBJ object) : dc_(dc), object_(object), old_(SelectObject(dc, object)) {}
    ~Selected() {
        SelectObject(dc_, old_);
        DeleteObject(object_);
    }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    HDC dc_;
    HGDIOBJ object_;
    HGDIOBJ old_;
};

// Rounds halves away from zero: 2.5 gives 3, -2.5 gives -3, and 2.4 gives 2.
int Round(double value) { return static_cast<int>(value < 0 ? value - 0.5 : value + 0.5); }

void Line(HDC dc, int x1, int y1, int x2, int y2) {
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

void Text(HDC dc, int x, int y, UINT align, const std::string& utf8) {
    const std::wstring text = Widen(utf8);
    // The alignment stays in the DC after this call, so later text output inherits it.
    SetTextAlign(dc, align);
    TextOutW(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

void PaintTimeAxis(HDC dc, const Chart& chart) {
    const Selected grid(dc, CreatePen(PS_SOLID, 0, kGrid));
    for (double seconds : chart.timeTicks.seconds) {
        // PixelX gives an offset inside the plot, so chart.left is added to it. Each tick gets a
        // full-height grid line and a label centred kTickLength below the plot.
        const int x = chart.left + Round(PixelX(chart, seconds));
        Line(dc, x, chart.top, x, chart.top + chart.height);
        Text(dc, x, chart.top + chart.height + kTickLength, TA_CENTER | TA_TOP,
             ClockText(seconds, chart.timeTicks.showSeconds));
    }
}

void PaintValueAxis(HDC dc, const Chart& chart, size_t index, int textHeight) {
    const ValueAxis& axis = chart.axes[index];
    const int lineX = AxisLineX(chart, index);
    const bool left = AxisOnLeft(index);
    for (double tick : axis.scale.ticks) {
        const int y = chart.top + Round(PixelY(chart, axis.scale, tick));
        // Only the first axis draws horizontal grid lines, so a second axis does not add a second,
        // unaligned grid. The grid pen is released before the ink pen is selected.
        if (index == 0) {
            const Selected grid(dc, CreatePen(PS_SOLID, 0, kGrid));
            Line(dc, chart.left, y, chart.left + chart.width, y);
        }
        const Selected ink(dc, CreatePen(PS_SOLID, 0, kInk));
        // Tick marks point outward: left for axes on the left, right otherwise. The label sits 2
        // pixels beyond the mark, raised by half of `textHeight` so it is centred on it.
        Line(dc, lineX, y, lineX + (left ? -kTickLength : kTickLength), y);
        const int textX = left ? lineX - kTickLength - 2 : lineX + kTickLength + 2;
        Text(dc, textX, y - textHeight / 2, (left ? TA_RIGHT : TA_LEFT) | TA_TOP, TickText(tick, axis.scale.decimals));
    }
    const Selected ink(dc, CreatePen(PS_SOLID, 0, kInk));
    Line(dc, lineX, chart.top, lineX, chart.top + chart.height);
    // The unit goes 8 pixels above the plot, with its baseline there, on the axis's outer side.
    Text(dc, lineX, chart.top - 8, (left ? TA_RIGHT : TA_LEFT) | TA_BASELINE, axis.unit);
}

// Fills each of the core's pixel runs of the series, and strokes only the
// lines across columns without readings.
void PaintSeries(HDC dc, const Chart& chart, const DrawnSeries& series) {
    const std::vector<PixelRun> runs = PixelRuns(chart, series);
    if (runs.empty()) return;
    const COLORREF colour = SeriesColour(series.address);
    const Selected pen(dc, CreatePen(PS_SOLID, 0, colour));
    const Selected brush(dc, CreateSolidBrush(colour));
    // A single run with top equal to bottom is a lone reading. It gets a 5-pixel dot (x - 2 to x +
    // 3, right edge excluded) so that it stays visible.
    if (runs.size() == 1 && runs[0].top == runs[0].bottom) {
        const int x = chart.left + runs[0].column;
        const int y = chart.top + runs[0].top;
        Ellipse(dc, x - 2, y - 2, x + 3, y + 3);
        return;
    }
    for (size_t i = 1; i < runs.size(); ++i) {
        // Runs in adjacent columns already touch through their fills. Only a gap gets a line, from
        // the earlier run's lastRow to the next run's firstRow.
        if (runs[i].column == runs[i - 1].column + 1) continue;
        Line(dc, chart.left + runs[i - 1].column, chart.top + runs[i - 1].lastRow, chart.left + runs[i].column,
             chart.top + runs[i].firstRow);
    }
    HBRUSH fill = CreateSolidBrush(colour);
    for (const PixelRun& run : runs) {
        // FillRect leaves out the right and bottom edges, hence the +1. A run at column 5 from row
        // 10 to 14 fills one pixel across and 5 pixels down.
        const RECT column{chart.left + run.column, chart.top + run.top, chart.left + run.column + 1,
                          chart.top + run.bottom + 1};
        FillRect(dc, &column, fill);
    }
    DeleteObject(fill);
}

void PaintHover(HDC dc, const TrendData& data, const Chart& chart, int pointerX) {
    const int x = pointerX;
    {
        // The inner scope puts the dotted pen back before the dots' pens are selected.
        const Selected dashes(dc, CreatePen(PS_DOT, 0, kQuiet));
        Line(dc, x, chart.top, x, chart.top + chart.height);
    }
    const Hover hover = HoverAt(data, chart, x - chart.left);
    for (const HoverReading& reading : hover.readings) {
        // A reading without a value, or one whose address is not among the drawn series, gets no
        // dot. Each dot is placed on its own series' axis scale.
        if (!reading.value) continue;
        const auto series = std::find_if(chart.series.begin(), chart.series.end(),
                                         [&](const DrawnSeries& s) { return s.address == reading.address; });
        if (series == chart.series.end()) continue;
        const int y = chart.top + Round(PixelY(chart, chart.axes[series->axis].scale, *reading.value));
        const Selected pen(dc, CreatePen(PS_SOLID, 0, SeriesColour(reading.address)));
        const Selected brush(dc, CreateSolidBrush(SeriesColour(reading.address)));
        Ellipse(dc, x - 3, y - 3, x + 4, y + 4);
    }
}

}  // namespace

COLORREF SeriesColour(int address) {
    const SeriesRgb colour = SeriesColourOf(address);
    return RGB(colour.red, colour.green, colour.blue);
}

int PaintChart(HDC dc, int areaWidth, int areaHeight, const TrendData& data, const Chart& chart,
               std::optional<int> pointerX) {
    const RECT area{0, 0, areaWidth, areaHeight};
    // The whole area is cleared first, so a window too small for a plot still shows white, and 0
    // is returned.
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (chart.width < 2 || chart.height < 2) return 0;
    // Transparent background mode keeps the labels from painting boxes over the grid lines.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kInk);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);

    PaintTimeAxis(dc, chart);
    for (size_t i = 0; i < chart.axes.size(); ++i) PaintValueAxis(dc, chart, i, metrics.tmAscent);
    {
        const Selected frame(dc, CreatePen(PS_SOLID, 0, kFrame));
        // Selected would delete what it holds, so the stock null brush is selected and restored by
        // hand. Without it, Rectangle would fill over the grid.
        const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        // Rectangle leaves out its right and bottom coordinates, so +1 puts those edges at left +
        // width and top + height.
        Rectangle(dc, chart.left, chart.top, chart.left + chart.width + 1, chart.top + chart.height + 1);
        SelectObject(dc, oldBrush);
    }
    if (data.empty) {
        RECT plot{chart.left, chart.top, chart.left + chart.width, chart.top + chart.height};
        SetTextColor(dc, kQuiet);
        // The axis labels left the alignment set as their last call chose. It is reset because
        // DrawTextW does its own centring within `plot`.
        SetTextAlign(dc, TA_LEFT | TA_TOP);
        DrawTextW(dc, Widen(Say(Message::ChartEmpty)).c_str(), -1, &plot,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        return 0;
    }

    const int saved = SaveDC(dc);
    // The 2-pixel margin lets dots and lines on the plot's edge show a little outside it.
    // RestoreDC removes the clip along with any other state change made here.
    IntersectClipRect(dc, chart.left - 2, chart.top - 2, chart.left + chart.width + 2, chart.top + chart.height + 2);
    int drawn = 0;
    for (const DrawnSeries& series : chart.series) {
        PaintSeries(dc, chart, series);
        // The count is of series whose columns are non-empty, whether or not PaintSeries found
        // runs to draw.
        if (!series.columns.empty()) ++drawn;
    }
    if (pointerX) PaintHover(dc, data, chart, *pointerX);
    RestoreDC(dc, saved);
    return drawn;
}
