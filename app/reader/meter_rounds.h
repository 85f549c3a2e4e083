#pragma once
// read and watch for several meters on one line (--id 1,3,5-7): each meter
// asked in turn, in address order, a round per interval. A meter that does
// not answer costs its timeout and is asked again next round; the others
// keep their pace.
#include <string>
#include <string_view>

#include "app/reader/commands.h"

int RunReadMeters(const LineOptions& line, Format format);

inline constexpr std::string_view kIdPlaceholder = "{id}";
// Whether a file name has a place for the meter's address.
bool OutputNamesMeter(const std::string& pattern);

// The reading of one meter among several: a block headed by its address
// (table, tsv), or a JSON object with its address first (json, jsonl).
std::string MeterReadingText(Format format, int address, const std::string& readingText);
// The CSV file of one meter: `pattern` with "{id}" replaced by its address.
std::string MeterOutputPath(const std::string& pattern, int address);
