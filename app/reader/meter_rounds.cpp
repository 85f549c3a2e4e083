#include "app/reader/meter_rounds.h"

#include <limits>
#include <memory>

#include "app/reader/platform.h"
#include "control/watch_progress.h"
#include "link/messages.h"
#include "link/number_texts.h"

namespace {

constexpr std::string_view kIdPlaceholder = "{id}";

ExchangeSettings SettingsFor(const LineOptions& line, int address) {
    ExchangeSettings settings = line.exchange;
    settings.slaveAddress = address;
    return settings;
}

void SayOfMeter(int address, const std::string& problem) {
    std::fprintf(stderr, "%s\n",
                 Say(Message::MeterSummary, {{"address", DecimalText(address)}, {"summary", problem}}).c_str());
}

// The watch's destinations: one for all meters, or a CSV file per meter.
struct Outputs {
    std::vector<std::FILE*> files;  // one, or one per meter in the order of line.meters

    std::FILE* For(size_t meter) const { return files.size() == 1 ? files[0] : files[meter]; }
    void Close() {
        for (std::FILE* f : files) {
            if (f != stdout) std::fclose(f);
        }
        files.clear();
    }
};

bool OpenOutputs(const LineOptions& line, const WatchOptions& watch, Format format, Outputs& outputs,
                 std::string& problem) {
    if (format != Format::Csv) {
        std::FILE* file = OpenWatchOutput(watch.output, format, problem);
        if (file != nullptr) outputs.files.push_back(file);
        return file != nullptr;
    }
    // The window's CSV holds one meter: several go to a file each.
    if (watch.output.find(kIdPlaceholder) == std::string::npos) {
        problem = Say(Message::CsvNeedsIdInOutput, {{"placeholder", std::string(kIdPlaceholder)}});
        return false;
    }
    for (int address : line.meters) {
        std::FILE* file = OpenWatchOutput(MeterOutputPath(watch.output, address), format, problem);
        if (file == nullptr) {
            outputs.Close();
            return false;
        }
        outputs.files.push_back(file);
    }
    return true;
}

}  // namespace

std::string MeterReadingText(Format format, int address, const std::string& readingText) {
    const std::string id = DecimalText(address);
    switch (format) {
        case Format::Table:
        case Format::Tsv:
            return Say(Message::MeterHeading, {{"address", id}}) + "\n" + readingText;
        case Format::Json:
        case Format::Jsonl:
            return "{\"address\":" + id + "," + readingText.substr(1);
        case Format::Csv:
            return readingText;
    }
    return readingText;
}

std::string MeterOutputPath(const std::string& pattern, int address) {
    std::string path = pattern;
    for (size_t at = path.find(kIdPlaceholder); at != std::string::npos; at = path.find(kIdPlaceholder, at)) {
        path.replace(at, kIdPlaceholder.size(), DecimalText(address));
    }
    return path;
}

int RunReadMeters(const LineOptions& line, Format format) {
    std::string problem;
    const std::unique_ptr<SerialLine> serial = OpenLine(line.port, line.exchange.baudRate, problem);
    if (!serial) return Fail(ExitStatus::PortNotOpen, problem);

    std::vector<std::string> readings;
    int status = Status(ExitStatus::Done);
    for (int address : line.meters) {
        const ExchangeOutcome outcome = ReadRegisters(*serial, SettingsFor(line, address));
        if (outcome.status == ExitStatus::PortNotOpen) return Fail(outcome.status, outcome.problem);
        if (outcome.status != ExitStatus::Done) {
            SayOfMeter(address, outcome.problem);
            if (status == Status(ExitStatus::Done)) status = Status(outcome.status);
            continue;
        }
        const std::string text = FormatReading(format, LocalTimeNow(), DecodeReading(outcome.frame));
        readings.push_back(MeterReadingText(format, address, text));
    }

    std::string out;
    for (size_t i = 0; i < readings.size(); ++i) {
        if (format == Format::Json) {
            std::string object = readings[i];
            object.pop_back();  // its line end: the array holds the objects
            out += (i == 0 ? "[" : ",") + object;
        } else {
            out += (i == 0 ? "" : "\n") + readings[i];
        }
    }
    if (format == Format::Json) out += readings.empty() ? "[]\n" : "]\n";
    Put(stdout, out);
    return status;
}

int RunWatchMeters(const LineOptions& line, const WatchOptions& watch, Format format) {
    WatchForStopSignals();
    std::string problem;
    const std::unique_ptr<SerialLine> serial = OpenLine(line.port, line.exchange.baudRate, problem);
    if (!serial) return Fail(ExitStatus::PortNotOpen, problem);
    Outputs outputs;
    if (!OpenOutputs(line, watch, format, outputs, problem)) return Fail(ExitStatus::BadCommandLine, problem);

    const long long startMs = SteadyMs();
    const auto intervalMs = static_cast<long long>(watch.intervalSeconds * 1000);
    const long long endMs = watch.durationSeconds ? startMs + static_cast<long long>(*watch.durationSeconds * 1000)
                                                  : std::numeric_limits<long long>::max();
    std::vector<WatchTally> tallies(line.meters.size());
    std::vector<bool> silent(line.meters.size(), false);
    int rounds = 0;
    int status = Status(ExitStatus::Done);
    for (long long dueMs = startMs; !StopRequested() && SteadyMs() < endMs; dueMs += intervalMs) {
        std::optional<ExchangeOutcome> firstFailure;
        bool anyRead = false;
        for (size_t m = 0; m < line.meters.size() && !StopRequested(); ++m) {
            ExchangeSettings settings = SettingsFor(line, line.meters[m]);
            // A meter that stayed silent through every try last round is asked
            // once a round until it answers, so that it costs the others one timeout.
            if (silent[m]) settings.retries = 0;
            const ExchangeOutcome outcome = ReadRegisters(*serial, settings);
            CountExchange(tallies[m], outcome);
            silent[m] = outcome.status == ExitStatus::NoAnswer;
            if (outcome.status == ExitStatus::PortNotOpen) {
                firstFailure = outcome;
                break;
            }
            if (outcome.status != ExitStatus::Done) {
                if (!firstFailure) firstFailure = outcome;
                continue;
            }
            anyRead = true;
            std::FILE* out = outputs.For(m);
            const std::string text = FormatReading(format, LocalTimeNow(), DecodeReading(outcome.frame));
            Put(out, MeterReadingText(format, line.meters[m], text));
            if (out != stdout) FlushToDisk(out);
        }
        ++rounds;
        // A lost line ends the watch; so does a first round that no meter
        // answered (a wrong port, rate or address). A meter silent later is
        // only counted.
        if (firstFailure && (firstFailure->status == ExitStatus::PortNotOpen || (rounds == 1 && !anyRead))) {
            std::fprintf(stderr, "%s\n", firstFailure->problem.c_str());
            status = Status(firstFailure->status);
            break;
        }
        if (watch.count && rounds >= *watch.count) break;
        // A round that overran its interval is not made up for with a burst.
        if (dueMs + intervalMs < SteadyMs()) dueMs = SteadyMs() - intervalMs;
        WaitUntil(std::min(dueMs + intervalMs, endMs));
    }
    outputs.Close();
    for (size_t m = 0; m < line.meters.size(); ++m) {
        SayOfMeter(line.meters[m], SummaryText(tallies[m], SteadyMs() - startMs));
    }
    return status;
}
