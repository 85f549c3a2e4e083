#pragma once
// The console program's three commands; each returns the exit status.
#include <optional>
#include <cstdio>
#include <string>
#include <vector>

#include "control/meter_exchange.h"
#include "control/reading_csv.h"
#include "registers/reply_decoding.h"

enum class Format { Table, Tsv, Json, Csv, Jsonl };

struct LineOptions {
    std::string port;
    ExchangeSettings exchange;
    std::vector<int> meters{1};  // --id, in address order; exchange.slaveAddress is the first
};

struct WatchOptions {
    double intervalSeconds = 1;
    std::optional<int> count;
    std::optional<double> durationSeconds;
    std::string output;  // "" for standard output
};

int RunRead(const LineOptions& line, Format format);
int RunWatch(const LineOptions& line, const WatchOptions& watch, Format format);
int RunWrite(const LineOptions& line, const std::string& registerText, const std::string& valueText);

// What the commands for several meters (meter_rounds.h) share with these.
int Status(ExitStatus status);
// Says `problem` on standard error and gives `status` as the exit status.
int Fail(ExitStatus status, const std::string& problem);
// Writes `text` and flushes it, so that a reading is out whole at once.
void Put(std::FILE* out, const std::string& text);
DecodedReply DecodeReading(const Bytes& frame);
std::string FormatReading(Format format, const LocalTime& time, const DecodedReply& reply);
// Opens `path` ("" for standard output) for watch's readings, with the header
// written when it needs one; none, with why in `problem`, when it cannot.
std::FILE* OpenWatchOutput(const std::string& path, Format format, std::string& problem);
long long SteadyMs();
// Sleeps until `dueMs` on SteadyMs, waking early for a stop request.
void WaitUntil(long long dueMs);
