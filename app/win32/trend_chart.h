#pragma once
// The chart's child window: lays the core's chart out for its size in
// 96-DPI pixels, paints it through a memory DC (no flicker) scaled to the
// window's DPI, and follows the pointer for the read-out.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "control/chart_geometry.h"
#include "control/trend_series.h"

struct TrendChartPane {
    const TrendData& data;
    const ChartView& view;
    // The time and values under the pointer, in a line; "" when it leaves.
    std::function<void(const std::string&)> hovered;
    std::optional<int> pointerX{};  // in 96-DPI pixels, while the pointer is over the plot
    int linesPainted = 0;           // by the last paint
};

// The pane outlives the window.
HWND CreateTrendChart(HWND parent, UINT_PTR id, TrendChartPane& pane);

// The chart for the window's present size, as painted.
Chart ChartOf(HWND chart, const TrendChartPane& pane);

// Repaints after new readings or another view; the read-out follows.
void RefreshTrendChart(HWND chart, TrendChartPane& pane);
