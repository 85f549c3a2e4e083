#pragma once
// The console program's three commands; each returns the exit status.
#include <optional>
#include <string>
#include <vector>

#include "control/meter_exchange.h"
#include "control/recording.h"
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
    std::optional<long long> count;
    std::optional<double> durationSeconds;
    std::string output;             // "" for standard output
    bool reconnect = true;          // wait for a lost device to come back, rather than end
    SplitBy split = SplitBy::None;  // a file per time slot, named after `output`
};

int RunRead(const LineOptions& line, Format format);
int RunWatch(const LineOptions& line, const WatchOptions& watch, Format format);
int RunWrite(const LineOptions& line, const std::string& registerText, const std::string& valueText);

// What the commands for several meters (meter_rounds.h) share with these.
int Status(ExitStatus status);
// Says `problem` on standard error and gives `status` as the exit status.
int Fail(ExitStatus status, const std::string& problem);
// Writes `text` to standard output whole; the exit status of that.
int Print(const std::string& text);
// The exchange's settings for the meter at `address` on the line.
ExchangeSettings SettingsFor(const LineOptions& line, int address);
DecodedReply DecodeReading(const Bytes& frame);
std::string FormatReading(Format format, const LocalTime& time, const DecodedReply& reply);
