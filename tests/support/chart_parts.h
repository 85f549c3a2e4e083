#pragma once
// What a computed chart draws, as lists a test compares at a glance.
#include <string>
#include <vector>

#include "control/chart_geometry.h"

// The drawn registers' addresses, in the chart's order.
inline std::vector<int> Addresses(const Chart& chart) {
    std::vector<int> addresses;
    for (const DrawnSeries& series : chart.series) addresses.push_back(series.address);
    return addresses;
}

// The value axes' units, in the chart's order.
inline std::vector<std::string> Units(const Chart& chart) {
    std::vector<std::string> units;
    for (const ValueAxis& axis : chart.axes) units.push_back(axis.unit);
    return units;
}
