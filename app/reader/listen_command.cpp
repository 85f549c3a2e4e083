/*
 * Runs the listen command: it hears a line's traffic and writes each reading and write of the
 * wanted meters as CSV, JSON lines or a table. PlanOf checks the options into a ListenPlan.
 * RunListenCommand opens the line and feeds each receive's bytes, or its silence, to a
 * TrafficListener. It passes the exchanges that come out to Listening, which routes each to a
 * Destination: one shared by all meters, or one per meter when the output names it. Listening
 * stops on count, duration, a stop signal, a lost device or a failed write, and Finish then says
 * per-meter summaries and the tally.
 */
#include "app/reader/listen_command.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/command_line_texts.h"
#include "app/local_clock/local_clock.h"
#include "app/reader/checked_output.h"
#include "app/reader/meter_rounds.h"
#include "app/reader/platform.h"
#include "app/reader/stderr_lines.h"
#include "app/window_layout.h"
#include "control/listening/heard_texts.h"
#include "control/meter_addresses.h"
#include "control/meter_exchange.h"
#include "control/recording.h"
#include "control/run_summary.h"
#include "control/watch_limits.h"
#include "link/number_texts.h"

namespace {

enum class ListenFormat { Csv, Jsonl, Table };

// How long a wait for bytes lasts at most: the silence that ends a frame or an overdue request is looked at after it.
constexpr int kReceiveMs = 50;

// The summary object Finish writes begins this way; StartFor appends to an existing JSONL file
// only when it does too.
constexpr std::string_view kJsonLead = "{\"address\":";

int Refuse(ExitStatus status, const std::string& problem) {
    SayOnStderr(Severity::Error, problem);
    return static_cast<int>(status);
}

ColumnTitles WindowTitles() {
    ColumnTitles titles;
    const auto columns = RegisterListColumns();
    for (size_t c = 0; c < titles.size(); ++c) titles[c] = columns[c].title;
    return titles;
}

// The command line, checked.
struct ListenPlan {
    std::vector<int> meters;  // empty: every meter heard
    // Set only when --count or --duration was given, and never both; the loop stops at whichever
    // is set.
    std::optional<long long> count;
    std::optional<double> durationSeconds;
    ListenFormat format = ListenFormat::Table;
    std::string output;  // "" for standard output
    SplitBy split = SplitBy::None;
};

// Problems are found in this order: addresses, count, duration, split, then format. With no
// --format, lines going to a file or a non-terminal get CSV for exactly one meter and JSONL
// otherwise: --id 7 into a pipe gives CSV, while --id 1,2 or no --id gives JSONL. A terminal keeps
// the table.
std::optional<ListenPlan> PlanOf(const ListenCommand& listen, std::string& problem) {
    ListenPlan plan;
    if (!listen.idText.empty()) {
        const std::optional<std::vector<int>> meters = ParseMeterAddresses(listen.idText, problem);
        if (!meters) return std::nullopt;
        plan.meters = *meters;
    }
    // count() is how often the option was given, so an absent --count leaves plan.count empty
    // instead of parsing empty text.
    if (listen.count->count() > 0) {
        plan.count = CountOfText(listen.countText, problem);
        if (!plan.count) return std::nullopt;
    }
    if (listen.duration->count() > 0) {
        plan.durationSeconds = DurationOfText(listen.durationText, problem);
        if (!plan.durationSeconds) return std::nullopt;
    }
    plan.output = listen.output;
    if (!listen.split.empty()) {
        if (plan.output.empty()) {
            problem = Say(Message::SplitNeedsOutput);
            return std::nullopt;
        }
        // The option only accepts hour or day, so anything but hour is day.
        plan.split = listen.split == "hour" ? SplitBy::Hour : SplitBy::Day;
    }
    const bool oneMeter = plan.meters.size() == 1;
    if (listen.format == "csv") {
        plan.format = ListenFormat::Csv;
    } else if (listen.format == "jsonl") {
        plan.format = ListenFormat::Jsonl;
    } else if (listen.format.empty() && (!plan.output.empty() || !IsTerminal(stdout))) {
        plan.format = oneMeter ? ListenFormat::Csv : ListenFormat::Jsonl;
    }
    // The window's CSV holds one meter: any other number goes to a file each.
    if (plan.format == ListenFormat::Csv && !oneMeter && !OutputNamesMeter(plan.output)) {
        problem = Say(Message::CsvNeedsIdInOutput, {{"placeholder", std::string(kIdPlaceholder)}});
        return std::nullopt;
    }
    return plan;
}

// How a file of `format` starts when listen wrote it.
OutputStart StartFor(ListenFormat format, std::string_view existing, const std::string& header) {
    // A CSV file is judged by its header, a JSONL file by kJsonLead, and a table file by a meter
    // heading said with an empty address or a leading ». An empty file gets the header, which Open
    // passes as "" for all formats but CSV. Any other existing start is refused, so lines are
    // never added to a file listen did not write.
    switch (format) {
        case ListenFormat::Csv:
            return StartOfOutput(existing, header);
        case ListenFormat::Jsonl:
            if (existing.empty()) return OutputStart::WriteHeader;
            return existing.starts_with(kJsonLead) ? OutputStart::Append : OutputStart::Refuse;
        case ListenFormat::Table:
            break;
    }
    if (existing.empty()) return OutputStart::WriteHeader;
    const std::string heading = Say(Message::MeterHeading, {{"address", ""}});
    return existing.starts_with(heading) || existing.starts_with("»") ? OutputStart::Append : OutputStart::Refuse;
}

// Where the lines of one meter (or of all, when they share it) go.
class Destination {
public:
    // Keeps a reference to the plan, which must outlive it; an empty path means standard output.
    Destination(const ListenPlan& plan, std::string path) : plan_(plan), path_(std::move(path)) {}

    // Writes `text` heard at `time` to the output, opening it (or the file of `time`'s slot) first; false, with
    // the problem said, when it could not.
    bool Write(const LocalTime& time, const std::string& text, std::string& problem) {
        // With a split, SlotPath gives the file for the hour or day `time` falls in. A reading at
        // 10:59 and the next at 11:00 under an hourly split give different paths, so the first
        // file is closed and the second opened.
        const std::string path = path_.empty() ? "" : SlotPath(path_, plan_.split, time);
        if (!out_ || (!path.empty() && out_->Path() != path)) {
            out_.reset();  // the last slot's file is closed before the next is opened
            out_ = Open(path, problem);
            if (!out_) return false;
        }
        if (out_->Write(text)) return true;
        problem = out_->Problem();
        return false;
    }
    // Opened at the start, so that a file that cannot take the lines is said before listening.
    bool OpenNow(std::string& problem) { return Write(LocalTimeNow(), "", problem); }

private:
    // Standard output has no existing text to judge, so a CSV header is written at once. A file
    // goes through OpenCheckedOutput, with StartFor deciding from its existing start to write the
    // header, append or refuse. A problem already on the new output makes the open fail, returning
    // no output.
    std::unique_ptr<CheckedOutput> Open(const std::string& path, std::string& problem) const {
        const std::string header = plan_.format == ListenFormat::Csv ? CsvHeader(BuiltInRegisterMap()) : "";
        std::unique_ptr<CheckedOutput> out;
        if (path.empty()) {
            out = std::make_unique<CheckedOutput>();
            if (!header.empty()) out->Write(NewOutputStart(header));
        } else {
            constexpr size_t kLongestLead = 200;
            out = OpenCheckedOutput(
                path, std::max(NewOutputStart(header).size(), kLongestLead),
                [&](std::string_view existing) { return StartFor(plan_.format, existing, header); }, header, problem);
        }
        if (out && !out->Problem().empty()) {
            problem = out->Problem();
            return nullptr;
        }
        return out;
    }

    const ListenPlan& plan_;
    std::string path_;
    std::unique_ptr<CheckedOutput> out_;
};

// Everything heard, and where it goes.
class Listening {
public:
    explicit Listening(const ListenPlan& plan) : plan_(plan) {}

    // An empty list takes every address; std::ranges::binary_search needs the list in ascending
    // order.
    bool Wanted(int address) const { return plan_.meters.empty() || std::ranges::binary_search(plan_.meters, address); }

    // When the output names no meter, every address maps to key 0 and one Destination. Otherwise
    // each address gets its own, created on first use with the path from MeterOutputPath.
    Destination& To(int address) {
        const int key = OutputNamesMeter(plan_.output) ? address : 0;
        auto found = destinations_.find(key);
        if (found == destinations_.end()) {
            const std::string path = key == 0 ? plan_.output : MeterOutputPath(plan_.output, address);
            found = destinations_.emplace(key, Destination(plan_, path)).first;
        }
        return found->second;
    }

    // False once an output took no more.
    bool Take(const HeardExchange& exchange, std::string& problem) {
        // One time is used for the line's text, for its file's slot and for the run summary, so
        // all three agree.
        const LocalTime time = LocalTimeNow();
        if (const auto* read = std::get_if<HeardRead>(&exchange)) {
            if (!Wanted(read->address)) return true;
            const HeardReading reading = TakeHeardRead(meters_, *read, BuiltInRegisterMap());
            if (!To(read->address).Write(time, ReadingText(time, reading), problem)) return false;
            // Counted only once the line is written, so --count counts readings that reached the
            // output.
            ++tally.readings;
            runs_[read->address].Add(RunReadingOf(time, reading.reply, reading.shown));
        } else if (const auto* write = std::get_if<HeardWrite>(&exchange)) {
            if (!Wanted(write->address)) return true;
            // Counted before the format is looked at, so a CSV run tallies writes that reach only
            // the console.
            ++tally.writes;
            if (plan_.format == ListenFormat::Csv) {
                // A CSV line holds a reading: a write is told on the console.
                SayOnStderr(Severity::Info, HeardWriteLine(time, *write, BuiltInRegisterMap()));
                return true;
            }
            const std::string text = plan_.format == ListenFormat::Jsonl
                                         ? HeardWriteJson(*write)
                                         : HeardWriteLine(time, *write, BuiltInRegisterMap());
            return To(write->address).Write(time, text, problem);
        } else if (Wanted(std::get<HeardRefusal>(exchange).address)) {
            ++tally.refused;
        }
        return true;
    }

    // The run summed up per meter heard, as watch does; the tally goes after it.
    int Finish(long long elapsedMs, int status) {
        std::string problem;
        // Only meters with at least one reading have a run, and std::map gives them in ascending
        // address order.
        for (const auto& [address, run] : runs_) {
            const RunSummary summary = run.Summary();
            SayOnStderr(Severity::Info, Say(Message::MeterHeading, {{"address", DecimalText(address)}}));
            SayOnStderr(Severity::Info, RunSummaryText(summary));
            if (plan_.format != ListenFormat::Jsonl) continue;
            const std::string object =
                "{\"address\":" + DecimalText(address) + ",\"summary\":" + RunSummaryJson(summary) + "}\n";
            // A failed write does not stop the other meters' summaries; the last failure's status
            // is the one returned.
            if (!To(address).Write(LocalTimeNow(), object, problem)) status = Failed(problem);
        }
        SayOnStderr(Severity::Info, ListenTallyText(tally, elapsedMs));
        // A script reading the lines finds the tally as the last of them; files of one meter each have none.
        if (plan_.format == ListenFormat::Jsonl && !OutputNamesMeter(plan_.output)) {
            if (!To(0).Write(LocalTimeNow(), ListenTallyJson(tally), problem)) status = Failed(problem);
        }
        return status;
    }

    ListenTally tally;

private:
    std::string ReadingText(const LocalTime& time, const HeardReading& reading) const {
        switch (plan_.format) {
            case ListenFormat::Csv:
                return HeardCsvLine(time, reading);
            case ListenFormat::Jsonl:
                return HeardJsonLine(time, reading);
            case ListenFormat::Table:
                break;
        }
        return HeardTableText(WindowTitles(), time, reading) + "\n";
    }

    // Says the problem and gives OutputNotWritten, which Finish returns in place of the status it
    // was handed.
    static int Failed(const std::string& problem) {
        SayOnStderr(Severity::Error, problem);
        return static_cast<int>(ExitStatus::OutputNotWritten);
    }

    const ListenPlan& plan_;
    HeardMeters meters_;
    std::map<int, RunSummer> runs_;
    std::map<int, Destination> destinations_;
};

}  // namespace

// --port is required, and --baud, --format and --split accept only the listed values. CLI11
// refuses --count and --duration together.
void AddListenCommand(CLI::App& app, ListenCommand& listen) {
    CLI::App* command = AddSubcommand(app, "listen", Message::HelpListen);
    listen.command = command;
    command->add_option("--port", listen.port, Say(Message::HelpPort))->required();
    command->add_option("--baud", listen.baudRate, Say(Message::HelpBaud, {{"baud", DecimalText(kDefaultBaudRate)}}))
        ->check(CLI::IsMember(std::vector<int>(kBaudRates.begin(), kBaudRates.end())));
    command->add_option("--id", listen.idText, Say(Message::HelpListenId));
    listen.count = command->add_option("--count", listen.countText, Say(Message::HelpCount));
    listen.duration = command->add_option("--duration", listen.durationText, Say(Message::HelpDuration));
    listen.count->excludes(listen.duration);
    command->add_option("--format", listen.format, Say(Message::HelpFormat))
        ->check(CLI::IsMember({"csv", "jsonl", "table"}));
    command->add_option("--output", listen.output, Say(Message::HelpOutput));
    command->add_option("--split", listen.split, Say(Message::HelpSplit))->check(CLI::IsMember({"hour", "day"}));
}

int RunListenCommand(const ListenCommand& listen) {
    std::string problem;
    const std::optional<ListenPlan> plan = PlanOf(listen, problem);
    if (!plan) return Refuse(ExitStatus::BadCommandLine, problem);
    // Both checks come before signals are watched or the line is opened, so a bad command line
    // exits without touching the device.
    if (problem = PortProblem(listen.port); !problem.empty()) return Refuse(ExitStatus::BadCommandLine, problem);

    WatchForStopSignals();
    const std::unique_ptr<ListeningLine> line = OpenListeningLine(listen.port, listen.baudRate, problem);
    if (!line) return Refuse(ExitStatus::PortNotOpen, problem);
    Listening listening(*plan);
    // An output named for a meter is opened when that meter is first heard.
    if (!OutputNamesMeter(plan->output)) {
        // A failure on standard output is an output failure; a named file that cannot take the
        // lines is the command line's fault.
        if (!listening.To(0).OpenNow(problem)) {
            const ExitStatus status = plan->output.empty() ? ExitStatus::OutputNotWritten : ExitStatus::BadCommandLine;
            return Refuse(status, problem);
        }
    }

    SayOnStderr(Severity::Info,
                Say(Message::ListenStarted, {{"port", listen.port}, {"baud", DecimalText(listen.baudRate)}}));
    TrafficListener listener;
    SetListeningRate(listener, listen.baudRate);
    std::vector<HeardExchange> heard;
    std::vector<std::uint8_t> bytes;
    const std::chrono::microseconds start = line->Now();
    // A duration of 1.5 s becomes an end 1,500,000 µs after the line's first clock reading.
    const std::optional<std::chrono::microseconds> end =
        plan->durationSeconds
            ? std::optional(start + std::chrono::microseconds(static_cast<long long>(*plan->durationSeconds * 1e6)))
            : std::nullopt;
    int status = static_cast<int>(ExitStatus::Done);
    bool done = false;
    while (!done && !StopRequested()) {
        const std::chrono::microseconds now = line->Now();
        if (end && now >= *end) break;
        // The wait is cut to the time left plus one millisecond. With 12,345 µs left it is 12 + 1
        // = 13 ms; with 400 µs left it is 1 ms rather than 0, so the loop does not spin on zero
        // waits just before the end.
        const int waitMs =
            end ? static_cast<int>(std::min<long long>(kReceiveMs, (*end - now).count() / 1000 + 1)) : kReceiveMs;
        bytes.clear();
        if (!line->Receive(bytes, waitMs)) {
            SayOnStderr(Severity::Error, Say(Message::ListenDeviceGone, {{"port", listen.port}}));
            status = static_cast<int>(ExitStatus::PortNotOpen);
            break;
        }
        const std::chrono::microseconds at = line->Now();
        // A receive that brought nothing is passed on as silence at `at`, so a frame already begun
        // can be ended by the quiet.
        if (bytes.empty()) HearSilence(listener, at, heard);
        for (const std::uint8_t byte : bytes) HearByte(listener, byte, at, heard);
        // The rest of a frame that has begun is on the wire a while yet: one wake-up for it, not one for every
        // few bytes.
        if (const std::chrono::microseconds rest = RestOnWire(listener); rest.count() > 0) line->Rest(rest);
        for (const HeardExchange& exchange : heard) {
            // A failed write ends listening at once, and the exchanges after it in `heard` are
            // dropped.
            if (!listening.Take(exchange, problem)) {
                SayOnStderr(Severity::Error, problem);
                status = static_cast<int>(ExitStatus::OutputNotWritten);
                done = true;
                break;
            }
            // Checked after every exchange, so listening stops on the reading that reaches the
            // count even in the middle of a batch.
            if (plan->count && listening.tally.readings >= *plan->count) {
                done = true;
                break;
            }
        }
        heard.clear();
    }
    listening.tally.traffic = listener.counts;
    const long long elapsedMs = (line->Now() - start).count() / 1000;
    return listening.Finish(elapsedMs, status);
}
