#pragma once
// The console program's three commands; each returns the exit status.
#include <optional>
#include <string>

#include "control/meter_exchange.h"
#include "control/recording.h"

enum class Format { Table, Tsv, Json, Csv, Jsonl };

struct LineOptions {
    std::string port;
    ExchangeSettings exchange;
};

struct WatchOptions {
    double intervalSeconds = 1;
    std::optional<long long> count;
    std::optional<double> durationSeconds;
    std::string output;             // "" for standard output
    bool reconnect = true;          // wait for a lost device to come back, rather than end
    SplitBy split = SplitBy::None;  // a file per time slot, named after `output`
};

int RunRead(const LineOptions& line, Format format);
int RunWatch(const LineOptions& line, const WatchOptions& watch, Format format);
int RunWrite(const LineOptions& line, const std::string& registerText, const std::string& valueText);
