#pragma once
// A drawn series as pixels: in each column with readings, the run of rows
// its line covers there. A day of readings puts a tall run in every column;
// a front-end fills these runs far faster than it strokes the same lines.
#include <vector>

#include "control/chart_geometry.h"

struct PixelRun {
    int column = 0;
    int top = 0;  // rows from the plot's top, both inclusive
    int bottom = 0;
    int firstRow = 0;  // the rows of the column's first and last readings, where
    int lastRow = 0;   // a line across columns without readings starts and ends

    bool operator==(const PixelRun&) const = default;
};

// A reading's row: the one its value falls in, kept inside the plot. A run
// covers the column's lowest to highest reading and, when the column just
// left of it has readings, that column's last one too, so the line stays
// joined. After columns without readings nothing is stretched: the front-end
// draws a line from the previous run's lastRow to this run's firstRow.
std::vector<PixelRun> PixelRuns(const Chart& chart, const DrawnSeries& series);
