/*
 * Writes messages to stderr one line at a time. When stderr is the journal, each line of a text of
 * several lines gets its syslog level prefix (<3> error, <4> warning, <6> info), so the journal
 * files every line at that level.
 */
#include "app/reader/stderr_lines.h"

#include <cstdio>

#include "app/reader/platform.h"

namespace {

const char* LevelOf(Severity severity) {
    switch (severity) {
        case Severity::Error:
            return "<3>";
        case Severity::Warning:
            return "<4>";
        case Severity::Info:
            return "<6>";
    }
    return "<6>";
}

}  // namespace

std::string StderrText(Severity severity, std::string_view text, bool toJournal) {
    // One trailing newline is dropped, so "a\nb\n" becomes two lines, not a third empty one.
    if (text.ends_with('\n')) text.remove_suffix(1);
    std::string written;
    for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        if (toJournal) written += LevelOf(severity);
        written += text.substr(start, end - start);
        written += '\n';
        if (end == std::string_view::npos) return written;
        start = end + 1;
    }
}

void SayOnStderr(Severity severity, std::string_view text) {
    static const bool toJournal = StderrIsJournal();
    const std::string written = StderrText(severity, text, toJournal);
    std::fwrite(written.data(), 1, written.size(), stderr);
}
