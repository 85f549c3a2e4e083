#pragma once
// The line and the meters a command names: --port and --id.
#include <string>

#include "app/reader/commands.h"

enum class MeterCount { One, Several };

// Fills in `line` from its --port and the --id text: a network port sets the
// exchange's pace, the addresses the meters. False, with why in plain words
// in `problem`, when either is wrong (the command line's fault).
bool ChooseLine(const std::string& idText, MeterCount allowed, LineOptions& line, std::string& problem);
