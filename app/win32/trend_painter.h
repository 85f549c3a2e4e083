#pragma once
// Paints with GDI what the core's chart geometry computed: the plot, the
// axes and their tick texts, each drawn series' pixel runs and the readings
// under the pointer. It decides nothing of its own.
#include <windows.h>

#include <optional>

#include "control/chart_geometry.h"
#include "control/trend_series.h"

COLORREF SeriesColour(int address);

// Paints `chart` into `dc`, whose units are the 96-DPI pixels the chart was
// laid out in; the area is chart-sized from (0, 0). `pointerX` is in the same
// units, while the pointer is over the plot. Returns the number of series
// lines drawn.
int PaintChart(HDC dc, int areaWidth, int areaHeight, const TrendData& data, const Chart& chart,
               std::optional<int> pointerX);
