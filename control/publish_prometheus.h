#pragma once
// The /metrics page in Prometheus's text format 0.0.4: every family once,
// with its HELP and TYPE, its samples labelled by meter and address.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "control/publish_reading.h"

// What the publisher knows of one meter address.
struct MeterMetrics {
    int address = 1;
    std::string meter;                                // MeterId; "" until the meter has answered once
    bool up = false;                                  // its last round was answered
    long long good = 0, damaged = 0, unanswered = 0;  // replies (tries) by verdict
    std::optional<long long> lastGoodUnixMs;
    std::vector<Quantity> quantities;  // of the last good reading; shown only while up
};

inline constexpr std::string_view kMetricsContentType = "text/plain; version=0.0.4; charset=utf-8";

std::string MetricsText(std::span<const MeterMetrics> meters);

// A label value with backslash, double quote and line feed escaped.
std::string LabelValue(std::string_view text);
