#include "app/reader/commands.h"

#include <chrono>
#include <cstdio>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include "app/reader/meter_rounds.h"
#include "app/reader/platform.h"
#include "app/window_layout.h"
#include "control/reading_texts.h"
#include "control/watch_progress.h"
#include "control/write_rules.h"
#include "link/messages.h"
#include "link/number_texts.h"
#include "registers/register_map.h"

namespace {

// The built-in register map that the window also loads.
struct RegisterMap {
    std::vector<std::string> maxima = SplitTableText(kMaxText);
    std::vector<std::string> units = SplitTableText(kUnitText);
    std::vector<std::string> decimals = SplitTableText(kDecimalsText);
    std::vector<std::string> remarks = SplitTableText(kRemarkText);
    RegisterTables tables{units, decimals, remarks};
};

ColumnTitles WindowTitles() {
    ColumnTitles titles;
    const auto columns = RegisterListColumns();
    for (size_t c = 0; c < titles.size(); ++c) titles[c] = columns[c].title;
    return titles;
}

}  // namespace

int Status(ExitStatus status) { return static_cast<int>(status); }

int Fail(ExitStatus status, const std::string& problem) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return Status(status);
}

void Put(std::FILE* out, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
}

namespace {

std::string ReadingText(Format format, const LocalTime& time, const DecodedReply& reply) {
    switch (format) {
        case Format::Table:
            return IsoTimeText(time) + "\n" + TableText(WindowTitles(), reply);
        case Format::Tsv:
            return TsvText(WindowTitles(), reply);
        case Format::Json:
        case Format::Jsonl:
            return JsonText(time, reply);
        case Format::Csv:
            return CsvLine(time, reply);
    }
    return {};
}

// The start of an existing file, long enough to hold a header.
std::string StartOfFile(const std::string& path, size_t length) {
    std::string start;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        start.resize(length);
        start.resize(std::fread(start.data(), 1, length, file));
        std::fclose(file);
    }
    return start;
}

// Where the readings go, with the header written when the destination needs one.
std::FILE* OpenOutput(const WatchOptions& watch, Format format, const RegisterMap& map, std::string& problem) {
    const std::string header = format == Format::Csv ? CsvHeader(map.tables) : "";
    if (watch.output.empty()) {
        if (!header.empty()) Put(stdout, std::string(kUtf8ByteOrderMark) + header);
        return stdout;
    }
    const std::string existing = StartOfFile(watch.output, kUtf8ByteOrderMark.size() + header.size());
    const OutputStart start = StartOfOutput(existing, header);
    if (start == OutputStart::Refuse) {
        problem = Say(Message::OutputHoldsOther, {{"path", watch.output}});
        return nullptr;
    }
    std::FILE* file = std::fopen(watch.output.c_str(), "ab");
    if (file == nullptr) {
        problem = Say(Message::OutputCannotOpen, {{"path", watch.output}});
        return nullptr;
    }
    if (start == OutputStart::WriteHeader) {
        Put(file, std::string(kUtf8ByteOrderMark) + header);
        FlushToDisk(file);
    }
    return file;
}

}  // namespace

long long SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void WaitUntil(long long dueMs) {
    constexpr long long kSliceMs = 50;
    for (long long left = dueMs - SteadyMs(); left > 0 && !StopRequested(); left = dueMs - SteadyMs()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, kSliceMs)));
    }
}

DecodedReply DecodeReading(const Bytes& frame) {
    static const RegisterMap map;
    return DecodeReply(frame, map.tables);
}

std::string FormatReading(Format format, const LocalTime& time, const DecodedReply& reply) {
    return ReadingText(format, time, reply);
}

std::FILE* OpenWatchOutput(const std::string& path, Format format, std::string& problem) {
    WatchOptions watch;
    watch.output = path;
    return OpenOutput(watch, format, RegisterMap{}, problem);
}

int RunRead(const LineOptions& options, Format format) {
    if (options.meters.size() > 1) return RunReadMeters(options, format);
    std::string problem;
    const std::unique_ptr<SerialLine> line = OpenLine(options.port, options.exchange.baudRate, problem);
    if (!line) return Fail(ExitStatus::PortNotOpen, problem);
    const ExchangeOutcome outcome = ReadRegisters(*line, options.exchange);
    if (outcome.status != ExitStatus::Done) return Fail(outcome.status, outcome.problem);
    const RegisterMap map;
    Put(stdout, ReadingText(format, LocalTimeNow(), DecodeReply(outcome.frame, map.tables)));
    return Status(ExitStatus::Done);
}

int RunWatch(const LineOptions& options, const WatchOptions& watch, Format format) {
    if (options.meters.size() > 1) return RunWatchMeters(options, watch, format);
    WatchForStopSignals();
    std::string problem;
    const std::unique_ptr<SerialLine> line = OpenLine(options.port, options.exchange.baudRate, problem);
    if (!line) return Fail(ExitStatus::PortNotOpen, problem);
    const RegisterMap map;
    std::FILE* out = OpenOutput(watch, format, map, problem);
    if (out == nullptr) return Fail(ExitStatus::BadCommandLine, problem);

    const bool showProgress = IsTerminal(stderr);
    const long long startMs = SteadyMs();
    const auto intervalMs = static_cast<long long>(watch.intervalSeconds * 1000);
    const long long endMs = watch.durationSeconds ? startMs + static_cast<long long>(*watch.durationSeconds * 1000)
                                                  : std::numeric_limits<long long>::max();
    WatchTally tally;
    std::string lastTime;
    bool progressShown = false;  // the progress line is on the terminal, without its line end
    int status = Status(ExitStatus::Done);
    for (long long dueMs = startMs; !StopRequested(); dueMs += intervalMs) {
        if (SteadyMs() >= endMs) break;
        const ExchangeOutcome outcome = ReadRegisters(*line, options.exchange);
        CountExchange(tally, outcome);
        if (outcome.status == ExitStatus::Done) {
            const LocalTime time = LocalTimeNow();
            Put(out, ReadingText(format, time, DecodeReply(outcome.frame, map.tables)));
            if (out != stdout) FlushToDisk(out);
            lastTime = IsoTimeText(time);
        } else if (outcome.status == ExitStatus::PortNotOpen || tally.readings == 0) {
            // Nothing read yet means a wrong port, rate or address: say so at once
            // rather than log nothing for hours. Later misses are only counted.
            if (std::exchange(progressShown, false)) std::fputs("\n", stderr);
            std::fprintf(stderr, "%s\n", outcome.problem.c_str());
            status = Status(outcome.status);
            break;
        }
        if (showProgress) {
            std::fprintf(stderr, "\r%s\x1b[K", ProgressText(tally, SteadyMs() - startMs, lastTime).c_str());
            progressShown = true;
        }
        if (watch.count && tally.readings >= *watch.count) break;
        // A reading that overran its interval is not made up for with a burst.
        if (dueMs + intervalMs < SteadyMs()) dueMs = SteadyMs() - intervalMs;
        WaitUntil(std::min(dueMs + intervalMs, endMs));
    }
    if (out != stdout) std::fclose(out);
    if (progressShown) std::fputs("\n", stderr);
    std::fprintf(stderr, "%s\n", SummaryText(tally, SteadyMs() - startMs).c_str());
    return status;
}

int RunWrite(const LineOptions& options, const std::string& registerText, const std::string& valueText) {
    const std::optional<int> address = RegisterOfText(registerText);
    if (!address) {
        return Fail(ExitStatus::BadCommandLine, Say(Message::BadRegister, {{"text", registerText}}));
    }
    const RegisterMap map;
    const std::optional<int> value = WriteValueOf(*address, valueText, map.maxima);
    if (!value) {
        return Fail(ExitStatus::BadCommandLine, Say(Message::BadValue, {{"text", valueText}}));
    }
    const std::string name = RegisterAddressName(*address);
    if (IntegerOfText(valueText) != std::optional<long long>(*value)) {
        const std::string clamped = Say(Message::ValueClamped, {{"register", name},
                                                                {"low", *address == 0 ? "1" : "0"},
                                                                {"high", map.maxima[static_cast<size_t>(*address)]},
                                                                {"value", DecimalText(*value)}});
        std::fprintf(stderr, "%s\n", clamped.c_str());
    }

    std::string problem;
    const std::unique_ptr<SerialLine> line = OpenLine(options.port, options.exchange.baudRate, problem);
    if (!line) return Fail(ExitStatus::PortNotOpen, problem);
    const WriteReadBack written = WriteWithReadBack(*line, options.exchange, *address, *value);
    if (written.outcome.status != ExitStatus::Done) return Fail(written.outcome.status, written.outcome.problem);
    Put(stdout, WrittenText(*address, DecodeReply(written.before, map.tables), DecodeReply(written.after, map.tables)));
    return Status(ExitStatus::Done);
}
