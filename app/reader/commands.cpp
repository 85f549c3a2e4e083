#include "app/reader/commands.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

#include "app/local_clock/local_clock.h"
#include "app/reader/checked_output.h"
#include "app/reader/meter_rounds.h"
#include "app/reader/platform.h"
#include "app/reader/steady_poll_clock.h"
#include "app/reader/stderr_lines.h"
#include "control/reconnecting_line.h"
#include "control/run_summary.h"
#include "app/window_layout.h"
#include "control/reading_texts.h"
#include "control/watch_progress.h"
#include "control/write_outcome.h"
#include "control/write_rules.h"
#include "messages/messages.h"
#include "link/number_texts.h"
#include "registers/register_address.h"
#include "registers/register_map.h"

namespace {

ColumnTitles WindowTitles() {
    ColumnTitles titles;
    const auto columns = RegisterListColumns();
    for (size_t c = 0; c < titles.size(); ++c) titles[c] = columns[c].title;
    return titles;
}

}  // namespace

int Status(ExitStatus status) { return static_cast<int>(status); }

int Fail(ExitStatus status, const std::string& problem) {
    SayOnStderr(Severity::Error, problem);
    return Status(status);
}

// Standard output, checked like a file.
int Print(const std::string& text) {
    CheckedOutput out;
    return out.Write(text) ? Status(ExitStatus::Done) : Fail(ExitStatus::OutputNotWritten, out.Problem());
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

// How a file of `format` starts when this program wrote it.
OutputStart StartFor(Format format, std::string_view existing, const std::string& header) {
    switch (format) {
        case Format::Csv:
            return StartOfOutput(existing, header);
        case Format::Jsonl:
            return StartOfJsonLines(existing);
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
    const std::string header = format == Format::Csv ? CsvHeader(map) : "";
    if (watch.output.empty()) {
        auto out = std::make_unique<CheckedOutput>();
        if (!header.empty()) out->Write(NewOutputStart(header));
        return out;
    }
    constexpr size_t kLongestLead = 200;  // a header-less format's lead, time and what follows
    return OpenCheckedOutput(
        SlotPath(watch.output, watch.split, time), std::max(NewOutputStart(header).size(), kLongestLead),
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

// Where one meter's readings go: its own CSV file among several meters
// (`--output` with {id}), else the one output they share.
struct Destination {
    WatchOptions watch;  // its own output path
    std::unique_ptr<CheckedOutput> out;
};

// One meter of the watch and what its readings came to.
struct WatchedMeter {
    int address = 1;
    WatchTally tally;
    RunSummer run;
    bool silent = false;  // stayed silent through every try last round
};

// The destinations of a watch: one, or with several meters and CSV one per
// meter. False, with why in `problem` and the exit status in `status`, when
// one cannot take readings.
bool OpenDestinations(const LineOptions& options, const WatchOptions& watch, Format format, const RegisterMap& map,
                      std::vector<Destination>& destinations, std::string& problem, ExitStatus& status) {
    std::vector<WatchOptions> each{watch};
    if (options.meters.size() > 1 && format == Format::Csv) {
        // The window's CSV holds one meter: several go to a file each.
        if (!OutputNamesMeter(watch.output)) {
            problem = Say(Message::CsvNeedsIdInOutput, {{"placeholder", std::string(kIdPlaceholder)}});
            status = ExitStatus::BadCommandLine;
            return false;
        }
        each.clear();
        for (int address : options.meters) {
            each.push_back(watch);
            each.back().output = MeterOutputPath(watch.output, address);
        }
    }
    for (WatchOptions& w : each) {
        std::unique_ptr<CheckedOutput> out = OpenOutput(w, format, map, LocalTimeNow(), problem);
        if (!out) {
            status = ExitStatus::BadCommandLine;
            return false;
        }
        if (!out->Problem().empty()) {
            problem = out->Problem();
            status = ExitStatus::OutputNotWritten;
            return false;
        }
        destinations.push_back({std::move(w), std::move(out)});
    }
    return true;
}

}  // namespace

ExchangeSettings SettingsFor(const LineOptions& line, int address) {
    ExchangeSettings settings = line.exchange;
    settings.slaveAddress = address;
    return settings;
}

DecodedReply DecodeReading(const Bytes& frame) { return DecodeReply(frame, BuiltInRegisterMap()); }

std::string FormatReading(Format format, const LocalTime& time, const DecodedReply& reply) {
    return ReadingText(format, time, reply);
}

int RunRead(const LineOptions& options, Format format) {
    if (options.meters.size() > 1) return RunReadMeters(options, format);
    std::string problem;
    const std::unique_ptr<SerialLine> line = OpenLine(options.port, options.exchange.baudRate, problem);
    if (!line) return Fail(ExitStatus::PortNotOpen, problem);
    const ExchangeOutcome outcome = ReadRegisters(*line, options.exchange);
    if (outcome.status != ExitStatus::Done) return Fail(outcome.status, outcome.problem);
    const RegisterMap& map = BuiltInRegisterMap();
    return Print(ReadingText(format, LocalTimeNow(), DecodeReply(outcome.frame, map)));
}

int RunWatch(const LineOptions& options, const WatchOptions& watch, Format format) {
    WatchForStopSignals();
    std::string problem;
    std::unique_ptr<SerialLine> line = OpenLine(options.port, options.exchange.baudRate, problem);
    if (!line) return Fail(ExitStatus::PortNotOpen, problem);
    const RegisterMap& map = BuiltInRegisterMap();
    std::vector<Destination> destinations;
    if (ExitStatus failed{}; !OpenDestinations(options, watch, format, map, destinations, problem, failed)) {
        return Fail(failed, problem);
    }
    const bool several = options.meters.size() > 1;
    std::vector<WatchedMeter> meters;
    for (int address : options.meters) meters.push_back({address, {}, RunSummer(watch.intervalSeconds), false});

    SteadyPollClock clock;
    // One progress line follows one meter; several are summed up at the end.
    const bool showProgress = !several && IsTerminal(stderr);
    const long long startMs = clock.NowMs();
    const auto intervalMs = static_cast<long long>(watch.intervalSeconds * 1000);
    const long long endMs = watch.durationSeconds ? startMs + static_cast<long long>(*watch.durationSeconds * 1000)
                                                  : std::numeric_limits<long long>::max();
    std::string lastTime;
    bool progressShown = false;  // the progress line is on the terminal, without its line end
    const auto say = [&](const std::string& text, Severity severity = Severity::Error) {
        if (std::exchange(progressShown, false)) std::fputs("\n", stderr);
        SayOnStderr(severity, text);
    };
    LineWatch lineWatch;
    const auto tell = [&](const LineNews& news) {
        if (news.change == LineChange::None) return;
        say(LineNewsText(news, options.exchange.pace, IsoTimeText(LocalTimeNow()), options.port),
            news.change == LineChange::Lost ? Severity::Warning : Severity::Info);
    };
    int status = Status(ExitStatus::Done);
    int rounds = 0;
    bool stopped = false;
    for (long long dueMs = startMs; !stopped && !clock.StopRequested(); dueMs += intervalMs) {
        if (clock.NowMs() >= endMs) break;
        bool lineLost = false;
        bool anyRead = false;
        std::optional<ExchangeOutcome> firstFailure;
        for (size_t m = 0; m < meters.size() && !clock.StopRequested(); ++m) {
            WatchedMeter& meter = meters[m];
            ExchangeSettings settings = SettingsFor(options, meter.address);
            // A meter that stayed silent through every try last round is asked
            // once a round until it answers, so that it costs the others one timeout.
            if (several && meter.silent) settings.retries = 0;
            const ExchangeOutcome outcome = ReadRegisters(*line, settings);
            CountExchange(meter.tally, outcome);
            meter.silent = outcome.status == ExitStatus::NoAnswer;
            const LineNews news = NoteExchange(lineWatch, outcome.status == ExitStatus::PortNotOpen, clock.NowMs());
            if (outcome.status == ExitStatus::PortNotOpen) {
                lineLost = true;
                firstFailure = outcome;
                if (watch.reconnect) tell(news);
                break;
            }
            tell(news);
            if (outcome.status != ExitStatus::Done) {
                if (!firstFailure) firstFailure = outcome;
                continue;
            }
            anyRead = true;
            const LocalTime time = LocalTimeNow();
            const DecodedReply reply = DecodeReply(outcome.frame, map);
            Destination& to = destinations[destinations.size() == 1 ? 0 : m];
            const std::string text = ReadingText(format, time, reply);
            if (!FollowSlot(to.out, to.watch, format, map, time, problem) ||
                !to.out->Write(several ? MeterReadingText(format, meter.address, text) : text)) {
                // Read, but not kept: counted apart from the readings stored.
                --meter.tally.readings;
                ++meter.tally.unstored;
                say(to.out ? to.out->Problem() : problem);
                status = Status(ExitStatus::OutputNotWritten);
                stopped = true;
                break;
            }
            meter.run.Add(RunReadingOf(time, reply));
            lastTime = IsoTimeText(time);
        }
        if (stopped) break;
        ++rounds;
        if (lineLost && watch.reconnect) {
            line.reset();  // the port is free for the device when it comes back
            const long long goneMs = clock.NowMs();
            line = ReopenLine(
                [&] {
                    std::unique_ptr<SerialLine> opened = OpenLine(options.port, options.exchange.baudRate, problem);
                    if (!opened) tell(NoteExchange(lineWatch, true, clock.NowMs()));
                    return opened;
                },
                clock);
            if (!line) break;  // stopped while waiting
            for (WatchedMeter& meter : meters) {
                ++meter.tally.awayTimes;
                meter.tally.awayMs += clock.NowMs() - goneMs;
            }
            // Its return is told once a reading has crossed it.
            dueMs = clock.NowMs() - intervalMs;  // read at once
            continue;
        }
        // A lost line ends the watch; so does a first round that no meter
        // answered (a wrong port, rate or address): say so at once rather than
        // log nothing for hours. Later misses are only counted.
        if (firstFailure && (lineLost || (rounds == 1 && !anyRead))) {
            say(firstFailure->problem);
            status = Status(firstFailure->status);
            break;
        }
        if (showProgress) {
            std::fprintf(stderr, "\r%s\x1b[K",
                         ProgressText(meters[0].tally, clock.NowMs() - startMs, lastTime).c_str());
            progressShown = true;
        }
        // One meter counts its readings, several their rounds.
        if (watch.count && (several ? rounds : meters[0].tally.readings) >= *watch.count) break;
        // A round that overran its interval is not made up for with a burst.
        if (dueMs + intervalMs < clock.NowMs()) dueMs = clock.NowMs() - intervalMs;
        clock.WaitUntil(std::min(dueMs + intervalMs, endMs));
    }
    if (progressShown) std::fputs("\n", stderr);
    for (size_t m = 0; m < meters.size(); ++m) {
        const WatchedMeter& meter = meters[m];
        const std::string tallyText = SummaryText(meter.tally, clock.NowMs() - startMs);
        SayOnStderr(Severity::Info, several ? Say(Message::MeterSummary,
                                                  {{"address", DecimalText(meter.address)}, {"summary", tallyText}})
                                            : tallyText);
        const RunSummary summary = meter.run.Summary();
        SayOnStderr(Severity::Info, RunSummaryText(summary));
        // A script reading the lines finds the run's summary as the last of them.
        Destination& to = destinations[destinations.size() == 1 ? 0 : m];
        if (format != Format::Jsonl || !to.out || !to.out->Problem().empty()) continue;
        const std::string object = "{\"summary\":" + RunSummaryJson(summary) + "}\n";
        if (!to.out->Write(several ? MeterReadingText(format, meter.address, object) : object)) {
            say(to.out->Problem());
            status = Status(ExitStatus::OutputNotWritten);
        }
    }
    return status;
}

int RunWrite(const LineOptions& options, const std::string& registerText, const std::string& valueText) {
    const std::optional<int> address = RegisterOfText(registerText);
    if (!address) {
        return Fail(ExitStatus::BadCommandLine, Say(Message::BadRegister, {{"text", registerText}}));
    }
    const RegisterMap& map = BuiltInRegisterMap();
    const std::optional<int> value = WriteValueOf(*address, valueText, map);
    if (!value) {
        return Fail(ExitStatus::BadCommandLine, Say(Message::BadValue, {{"text", valueText}}));
    }
    const std::string name = RegisterAddressName(*address);
    if (IntegerOfText(valueText) != std::optional<long long>(*value)) {
        const std::string clamped =
            Say(Message::ValueClamped, {{"register", name},
                                        {"low", *address == 0 ? "1" : "0"},
                                        {"high", DecimalText(map.at(static_cast<size_t>(*address)).maximum)},
                                        {"value", DecimalText(*value)}});
        SayOnStderr(Severity::Warning, clamped);
    }

    std::string problem;
    const std::unique_ptr<SerialLine> line = OpenLine(options.port, options.exchange.baudRate, problem);
    if (!line) return Fail(ExitStatus::PortNotOpen, problem);
    const WriteReadBack written = WriteWithReadBack(*line, options.exchange, *address, *value);
    const WriteVerdict verdict = JudgeWrite(written, *address, *value);
    if (verdict.status != ExitStatus::Done) {
        // An unconfirmed write: how the write went, then what it did.
        if (verdict.said != written.outcome.problem) SayOnStderr(Severity::Error, written.outcome.problem);
        return Fail(verdict.status, verdict.said);
    }
    if (!verdict.said.empty()) SayOnStderr(Severity::Warning, verdict.said);
    return Print(WrittenText(*address, DecodeReply(written.before, map), DecodeReply(written.after, map)));
}
