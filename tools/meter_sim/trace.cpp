/*
 * Appends one line per event to the optional trace file; each writer returns at once when no file
 * is open, so callers need not check first.
 */
#include "trace.h"

bool open_trace(Trace& trace, const std::string& path) {
    // An empty path means no trace; it counts as success and file stays null.
    if (path.empty()) return true;
    // Append mode keeps lines from earlier runs in the same file.
    trace.file = std::fopen(path.c_str(), "a");
    return trace.file != nullptr;
}

void close_trace(Trace& trace) {
    if (trace.file) std::fclose(trace.file);
    trace.file = nullptr;
}

void trace_reply(Trace& trace, unsigned long n, const std::string& faults, Registers regs) {
    if (!trace.file) return;
    std::fprintf(trace.file, "reply %lu %s", n, faults.c_str());
    // Each register follows the faults text as a space-separated decimal.
    for (std::uint16_t v : regs) std::fprintf(trace.file, " %u", unsigned{v});
    std::fputc('\n', trace.file);
    std::fflush(trace.file);
}

void trace_write(Trace& trace, int address, std::uint16_t value) {
    if (!trace.file) return;
    std::fprintf(trace.file, "write %d %u\n", address, unsigned{value});
    std::fflush(trace.file);
}

void trace_text(Trace& trace, const char* command) {
    if (!trace.file) return;
    std::fprintf(trace.file, "text %s\n", command);
    std::fflush(trace.file);
}
