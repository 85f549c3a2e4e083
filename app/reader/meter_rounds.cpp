/*
 * Reads each meter of one line in turn and prints their answers together, and builds the per-meter
 * texts and file names that read and watch share. RunReadMeters opens the port once and asks every
 * address in line.meters. It warns on stderr for each meter that fails and moves on. It then joins
 * the readings made with MeterReadingText into one printed output.
 */
#include "app/reader/meter_rounds.h"

#include <limits>
#include <memory>

#include "app/local_clock/local_clock.h"
#include "app/reader/platform.h"
#include "app/reader/stderr_lines.h"
#include "control/watch_progress.h"
#include "messages/messages.h"
#include "link/number_texts.h"

namespace {

void SayOfMeter(int address, const std::string& problem) {
    SayOnStderr(Severity::Warning,
                Say(Message::MeterSummary, {{"address", DecimalText(address)}, {"summary", problem}}));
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
            // For json and jsonl the reading must be a JSON object: its opening brace is dropped
            // and a new one starts with the address. For example, address 3 and {"v":1} give
            // {"address":3,"v":1}.
            return "{\"address\":" + id + "," + readingText.substr(1);
        case Format::Csv:
            return readingText;
    }
    return readingText;
}

bool OutputNamesMeter(const std::string& pattern) { return pattern.find(kIdPlaceholder) != std::string::npos; }

std::string MeterOutputPath(const std::string& pattern, int address) {
    std::string path = pattern;
    // Replaces every {id}; the search resumes at the digits just written, which hold no brace. For
    // example, "m{id}-{id}.csv" with address 7 gives "m7-7.csv".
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
        // A lost port ends the round at once with nothing printed; any other failure only skips
        // that meter.
        if (outcome.status == ExitStatus::PortNotOpen) return Fail(outcome.status, outcome.problem);
        if (outcome.status != ExitStatus::Done) {
            SayOfMeter(address, outcome.problem);
            // The exit status is that of the first meter that failed, even when later meters
            // answer.
            if (status == Status(ExitStatus::Done)) status = Status(outcome.status);
            continue;
        }
        const std::string text = FormatReading(format, LocalTimeNow(), DecodeReading(outcome.frame));
        readings.push_back(MeterReadingText(format, address, text));
    }

    std::string out;
    for (size_t i = 0; i < readings.size(); ++i) {
        // json joins the objects into one array, [{...},{...}] and a line end; with no reading it
        // prints [].
        if (format == Format::Json) {
            std::string object = readings[i];
            object.pop_back();  // its line end: the array holds the objects
            out += (i == 0 ? "[" : ",") + object;
        } else {
            out += (i == 0 ? "" : "\n") + readings[i];
        }
    }
    if (format == Format::Json) out += readings.empty() ? "[]\n" : "]\n";
    const int printed = Print(out);
    // A failed print wins over the meters' status.
    return printed != Status(ExitStatus::Done) ? printed : status;
}
