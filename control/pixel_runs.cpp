/*
 * Builds one pixel run for each column extent of a series, in the extents' order, mapping each
 * reading to a row clamped inside the plot.
 */
#include "control/pixel_runs.h"

#include <algorithm>
#include <cmath>

std::vector<PixelRun> PixelRuns(const Chart& chart, const DrawnSeries& series) {
    std::vector<PixelRun> runs;
    // A plot under one row tall has no row to clamp into, so it gets no runs.
    if (chart.height < 1) return runs;
    runs.reserve(series.columns.size());
    const AxisScale& scale = chart.axes[series.axis].scale;
    const auto rowOf = [&](double value) {
        return static_cast<int>(std::clamp(std::floor(PixelY(chart, scale, value)), 0.0, chart.height - 1.0));
    };
    for (const ColumnExtent& extent : series.columns) {
        PixelRun run;
        run.column = extent.column;
        // minFirst tells whether the column's first reading was its minimum, so firstRow and
        // lastRow follow the order of the readings.
        run.firstRow = rowOf(extent.minFirst ? extent.min : extent.max);
        run.lastRow = rowOf(extent.minFirst ? extent.max : extent.min);
        run.top = std::min(run.firstRow, run.lastRow);
        run.bottom = std::max(run.firstRow, run.lastRow);
        // A run joins only the column directly before it: with runs at columns 5 and 7, column 7
        // is not stretched toward 5's lastRow.
        if (!runs.empty() && runs.back().column == extent.column - 1) {
            run.top = std::min(run.top, runs.back().lastRow);
            run.bottom = std::max(run.bottom, runs.back().lastRow);
        }
        runs.push_back(run);
    }
    return runs;
}
