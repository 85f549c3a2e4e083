#include "app/reader/commands.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

#include "app/reader/checked_output.h"
#include "app/reader/platform.h"
#include "app/reader/steady_poll_clock.h"
#include "control/reconnecting_line.h"
#include "control/run_summary.h"
#include "app/window_layout.h"
#include "control/reading_texts.h"
#include "control/watch_progress.h"
#include "control/write_outcome.h"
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

int Status(ExitStatus status) { return static_cast<int>(status); }

int Fail(ExitStatus status, const std::string& problem) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return Status(status);
}

// Standard output, checked like a file.
int Print(const std::string& text) {
    CheckedOutput out;
    return out.Write(text) ? Status(ExitStatus::Done) : Fail(ExitStatus::OutputNotWritten, out.Problem());
}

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

// How a file of `format` starts when this program wrote it.
OutputStart StartFor(Format format, std::string_view existing, const std::string& header) {
    switch (format) {
        case Format::Csv:
            return StartOfOutput(existing, header);
        case Format::Jsonl:
            return StartOfReadings(existing, "{\"time\":\"", "\",\"registers\":[");
        case Format::Table:
            return StartOfReadings(existing, "", "\n" + std::string(WindowTitles()[0]));
        default:
            return OutputStart::Refuse;  // read's formats are never appended to a file
    }
}

// Where the readings taken at `time` go, with the header written when the
// destination needs one: standard output, the file, or its time slot's file.
std::unique_ptr<CheckedOutput> OpenOutput(const WatchOptions& watch, Format format, const RegisterMap& map,
                                          const LocalTime& time, std::string& problem) {
    const std::string header = format == Format::Csv ? CsvHeader(map.tables) : "";
    if (watch.output.empty()) {
        auto out = std::make_unique<CheckedOutput>();
        if (!header.empty()) out->Write(std::string(kUtf8ByteOrderMark) + header);
        return out;
    }
    constexpr size_t kLongestLead = 200;  // a header-less format's lead, time and what follows
    return OpenCheckedOutput(
        SlotPath(watch.output, watch.split, time), kUtf8ByteOrderMark.size() + std::max(header.size(), kLongestLead),
        [&](std::string_view existing) { return StartFor(format, existing, header); }, header, problem);
}

// Moves the output on to the file of `time`'s slot when a split run enters a
// new one; false, with the problem said, when that file cannot take the readings.
bool FollowSlot(std::unique_ptr<CheckedOutput>& out, const WatchOptions& watch, Format format, const RegisterMap& map,
                const LocalTime& time, std::string& problem) {
    if (watch.split == SplitBy::None || out->Path() == SlotPath(watch.output, watch.split, time)) return true;
    out.reset();  // the last slot's file is closed before the next is opened
    out = OpenOutput(watch, format, map, time, problem);
    if (out && !out->Problem().empty()) problem = out->Problem();
    return out && out->Problem().empty();
}

}  // namespace

int RunRead(const LineOptions& options, Format format) {
    std::string problem;
    const std::unique_ptr<SerialLine> line = OpenLine(options.port, options.exchange.baudRate, problem);
    if (!line) return Fail(ExitStatus::PortNotOpen, problem);
    const ExchangeOutcome outcome = ReadRegisters(*line, options.exchange);
    if (outcome.status != ExitStatus::Done) return Fail(outcome.status, outcome.problem);
    const RegisterMap map;
    return Print(ReadingText(format, LocalTimeNow(), DecodeReply(outcome.frame, map.tables)));
}

int RunWatch(const LineOptions& options, const WatchOptions& watch, Format format) {
    WatchForStopSignals();
    std::string problem;
    std::unique_ptr<SerialLine> line = OpenLine(options.port, options.exchange.baudRate, problem);
    if (!line) return Fail(ExitStatus::PortNotOpen, problem);
    const RegisterMap map;
    std::unique_ptr<CheckedOutput> out = OpenOutput(watch, format, map, LocalTimeNow(), problem);
    if (!out) return Fail(ExitStatus::BadCommandLine, problem);
    if (!out->Problem().empty()) return Fail(ExitStatus::OutputNotWritten, out->Problem());

    SteadyPollClock clock;
    const bool showProgress = IsTerminal(stderr);
    const long long startMs = clock.NowMs();
    const auto intervalMs = static_cast<long long>(watch.intervalSeconds * 1000);
    const long long endMs = watch.durationSeconds ? startMs + static_cast<long long>(*watch.durationSeconds * 1000)
                                                  : std::numeric_limits<long long>::max();
    WatchTally tally;
    RunSummer run(watch.intervalSeconds);
    std::string lastTime;
    bool progressShown = false;  // the progress line is on the terminal, without its line end
    const auto say = [&](const std::string& text) {
        if (std::exchange(progressShown, false)) std::fputs("\n", stderr);
        std::fprintf(stderr, "%s\n", text.c_str());
    };
    int status = Status(ExitStatus::Done);
    for (long long dueMs = startMs; !clock.StopRequested(); dueMs += intervalMs) {
        if (clock.NowMs() >= endMs) break;
        const ExchangeOutcome outcome = ReadRegisters(*line, options.exchange);
        CountExchange(tally, outcome);
        if (outcome.status == ExitStatus::Done) {
            const LocalTime time = LocalTimeNow();
            const DecodedReply reply = DecodeReply(outcome.frame, map.tables);
            if (!FollowSlot(out, watch, format, map, time, problem) || !out->Write(ReadingText(format, time, reply))) {
                // Read, but not kept: counted apart from the readings stored.
                --tally.readings;
                ++tally.unstored;
                say(out ? out->Problem() : problem);
                status = Status(ExitStatus::OutputNotWritten);
                break;
            }
            run.Add(RunReadingOf(time, reply));
            lastTime = IsoTimeText(time);
        } else if (outcome.status == ExitStatus::PortNotOpen && watch.reconnect) {
            say(Say(Message::DeviceGoneRetrying, {{"time", IsoTimeText(LocalTimeNow())}, {"port", options.port}}));
            line.reset();  // the port is free for the device when it comes back
            const long long goneMs = clock.NowMs();
            line = ReopenLine([&] { return OpenLine(options.port, options.exchange.baudRate, problem); }, clock);
            if (!line) break;  // stopped while waiting
            ++tally.awayTimes;
            tally.awayMs += clock.NowMs() - goneMs;
            say(Say(Message::DeviceBack,
                    {{"time", IsoTimeText(LocalTimeNow())}, {"elapsed", ElapsedText(clock.NowMs() - goneMs)}}));
            dueMs = clock.NowMs() - intervalMs;  // read at once
            continue;
        } else if (outcome.status == ExitStatus::PortNotOpen || tally.readings == 0) {
            // Nothing read yet means a wrong port, rate or address: say so at once
            // rather than log nothing for hours. Later misses are only counted.
            say(outcome.problem);
            status = Status(outcome.status);
            break;
        }
        if (showProgress) {
            std::fprintf(stderr, "\r%s\x1b[K", ProgressText(tally, clock.NowMs() - startMs, lastTime).c_str());
            progressShown = true;
        }
        if (watch.count && tally.readings >= *watch.count) break;
        // A reading that overran its interval is not made up for with a burst.
        if (dueMs + intervalMs < clock.NowMs()) dueMs = clock.NowMs() - intervalMs;
        clock.WaitUntil(std::min(dueMs + intervalMs, endMs));
    }
    if (progressShown) std::fputs("\n", stderr);
    std::fprintf(stderr, "%s\n", SummaryText(tally, clock.NowMs() - startMs).c_str());
    const RunSummary summary = run.Summary();
    std::fputs(RunSummaryText(summary).c_str(), stderr);
    // A script reading the lines finds the run's summary as the last of them.
    if (format == Format::Jsonl && out && out->Problem().empty() &&
        !out->Write("{\"summary\":" + RunSummaryJson(summary) + "}\n")) {
        say(out->Problem());
        status = Status(ExitStatus::OutputNotWritten);
    }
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
    const WriteVerdict verdict = JudgeWrite(written, *address, *value);
    if (verdict.status != ExitStatus::Done) {
        // An unconfirmed write: how the write went, then what it did.
        if (verdict.said != written.outcome.problem) std::fprintf(stderr, "%s\n", written.outcome.problem.c_str());
        return Fail(verdict.status, verdict.said);
    }
    if (!verdict.said.empty()) std::fprintf(stderr, "%s\n", verdict.said.c_str());
    return Print(
        WrittenText(*address, DecodeReply(written.before, map.tables), DecodeReply(written.after, map.tables)));
}
