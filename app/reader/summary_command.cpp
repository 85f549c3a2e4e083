#include "app/reader/summary_command.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/reader/checked_output.h"
#include "app/reader/stderr_lines.h"
#include "control/meter_exchange.h"
#include "control/run_summary.h"
#include "messages/messages.h"

namespace {

// Paths are UTF-8 text; Windows reads a narrow name in its own code page.
std::filesystem::path FileNamed(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

int Refuse(ExitStatus status, const std::string& problem) {
    SayOnStderr(Severity::Error, problem);
    return static_cast<int>(status);
}

}  // namespace

int RunSummaryOfFiles(const std::vector<std::string>& paths, bool json) {
    RunSummer summer;
    for (const std::string& path : paths) {
        std::ifstream in(FileNamed(path), std::ios::binary);
        std::string line;
        if (!in.is_open())
            return Refuse(ExitStatus::BadCommandLine, Say(Message::RecordingUnreadable, {{"path", path}}));
        RecordingReader reader;
        if (!std::getline(in, line) || !reader.Header(line)) {
            return Refuse(ExitStatus::BadCommandLine, Say(Message::NotARecording, {{"path", path}}));
        }
        while (std::getline(in, line)) {
            // A line cut short by a crash has no time of its own: it is skipped.
            if (const std::optional<RunReading> reading = reader.Reading(line)) summer.Add(*reading);
        }
    }
    const RunSummary summary = summer.Summary();
    CheckedOutput out;
    if (!out.Write(json ? RunSummaryJson(summary) + "\n" : RunSummaryText(summary))) {
        return Refuse(ExitStatus::OutputNotWritten, out.Problem());
    }
    return static_cast<int>(ExitStatus::Done);
}
