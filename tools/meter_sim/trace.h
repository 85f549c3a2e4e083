#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "meter_model.h"

// The --trace file: one line per event, flushed at once so that a test
// reading the file sees every reply that has reached the line.
struct Trace {
    std::FILE* file = nullptr;  // null when no trace was asked for
};

// Returns false (with errno set) when the file cannot be opened.
bool open_trace(Trace& trace, const std::string& path);
void close_trace(Trace& trace);

void trace_reply(Trace& trace, unsigned long n, const std::string& faults, Registers regs);
void trace_write(Trace& trace, int address, std::uint16_t value);
void trace_text(Trace& trace, const char* command);
