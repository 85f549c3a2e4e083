#pragma once
// One reading of a register on the trend: when, and its value.

struct TrendSample {
    double seconds = 0;
    double value = 0;
};
