// qavn_meter: reads, logs and writes the meter's registers from a console.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>

#include "app/command_line_texts.h"
#include "app/reader/commands.h"
#include "app/reader/line_choice.h"
#include "app/reader/listen_command.h"
#include "app/reader/platform.h"
#include "app/reader/publish_command.h"
#include "app/reader/stderr_lines.h"
#include "app/reader/summary_command.h"
#include "control/watch_limits.h"
#include "link/baud_rates.h"
#include "link/number_texts.h"

namespace {

// The text --version prints: the program name followed by QAVN_VERSION, a macro the build must
// define for this line to compile.
constexpr const char* kVersion = "qavn_meter " QAVN_VERSION;

// Options shared by read, watch, write and publish; all four bind to the same `line`, `idText` and
// `byteTimeoutText`, which works because exactly one subcommand is parsed per run. CLI11 refuses,
// while parsing, a --baud outside kBaudRates and --retries outside 0 to 100; --id and
// --byte-timeout stay text and are checked after parsing.
void AddLineOptions(CLI::App& command, LineOptions& line, std::string& idText,
                    std::optional<std::string>& byteTimeoutText) {
    command.add_option("--port", line.port, Say(Message::HelpPort))->required();
    command
        .add_option("--baud", line.exchange.baudRate, Say(Message::HelpBaud, {{"baud", DecimalText(kDefaultBaudRate)}}))
        ->check(CLI::IsMember(std::vector<int>(kBaudRates.begin(), kBaudRates.end())));
    command.add_option("--id", idText, Say(Message::HelpId));
    command.add_option("--retries", line.exchange.retries, Say(Message::HelpRetries))->check(CLI::Range(0, 100));
    command.add_option("--byte-timeout", byteTimeoutText, Say(Message::HelpByteTimeout));
}

// Limits --format to `names`; each name read and watch pass has an entry in `formats` below, so
// the later formats.at() lookup finds it.
CLI::Option* AddFormat(CLI::App& command, std::string& format, std::vector<std::string> names) {
    return command.add_option("--format", format, Say(Message::HelpFormat))->check(CLI::IsMember(std::move(names)));
}

// Says a problem found after parsing as an error line and gives the bad-command-line status, the
// same one a CLI11 parse error returns below.
int Refuse(const std::string& problem) {
    SayOnStderr(Severity::Error, problem);
    return static_cast<int>(ExitStatus::BadCommandLine);
}

// --interval of watch and publish alike, when `command` was given one (on
// its command line or in a configuration file); false, with why, when it is out of range.
bool TakeInterval(const CLI::App& command, const std::string& text, double& seconds, std::string& problem) {
    // Not given: `seconds` keeps the default it already holds, and nothing is refused.
    if (command.count("--interval") == 0) return true;
    const std::optional<double> interval = IntervalOfText(text, problem);
    if (interval) seconds = *interval;
    return interval.has_value();
}

}  // namespace

int main(int argc, char** argv) {
    StartUp(argc, argv);
    CLI::App app{Say(Message::ReaderAbout)};
    SpeakUsersLanguage(app, kVersion);
    // Exactly one subcommand: with none or two, parse throws and the run ends in the ParseError
    // branch.
    app.require_subcommand(1);

    LineOptions line;
    // The meter address used when --id is not given.
    std::string idText = "1";
    std::optional<std::string> byteTimeoutText;  // checked after parsing, as the other numbers are
    std::string format;

    CLI::App* read = AddSubcommand(app, "read", Message::HelpRead);
    AddLineOptions(*read, line, idText, byteTimeoutText);
    AddFormat(*read, format, {"table", "tsv", "json"});

    WatchOptions watch;
    // Numbers are taken as text and checked here, so that a refusal gives the range in plain words.
    std::string intervalText, countText, durationText;
    // Kept negative so that the flag's default of false leaves reconnecting on; it is inverted
    // into watch.reconnect after parsing.
    bool noReconnect = false;
    CLI::App* watchCommand = AddSubcommand(app, "watch", Message::HelpWatch);
    AddLineOptions(*watchCommand, line, idText, byteTimeoutText);
    watchCommand->add_option("--interval", intervalText, Say(Message::HelpInterval));
    CLI::Option* countOption = watchCommand->add_option("--count", countText, Say(Message::HelpCount));
    CLI::Option* durationOption = watchCommand->add_option("--duration", durationText, Say(Message::HelpDuration));
    // Giving both --count and --duration is a parse error.
    countOption->excludes(durationOption);
    AddFormat(*watchCommand, format, {"csv", "jsonl", "table"});
    watchCommand->add_option("--output", watch.output, Say(Message::HelpOutput));
    watchCommand->add_flag("--no-reconnect", noReconnect, Say(Message::HelpNoReconnect));
    std::string split;
    // CLI11 checks only that --split is hour or day; that it needs --output is checked after
    // parsing.
    watchCommand->add_option("--split", split, Say(Message::HelpSplit))->check(CLI::IsMember({"hour", "day"}));

    std::string registerText, valueText;
    CLI::App* write = AddSubcommand(app, "write", Message::HelpWrite);
    AddLineOptions(*write, line, idText, byteTimeoutText);
    write->add_option("REGISTER", registerText, Say(Message::HelpRegister))->required();
    write->add_option("VALUE", valueText, Say(Message::HelpValue))->required();

    PublishOptions publishOptions;
    CLI::App* publish = AddSubcommand(app, "publish", Message::HelpPublish);
    AddLineOptions(*publish, line, idText, byteTimeoutText);
    AddPublishOptions(*publish, publishOptions);
    publish->footer(Say(Message::HelpPublishSinkFails));
    // listen adds its own subcommand and options, which fill `listen` rather than the shared
    // `line`.
    ListenCommand listen;
    AddListenCommand(app, listen);
    std::vector<std::string> files;
    CLI::App* summary = AddSubcommand(app, "summary", Message::HelpSummary);
    summary->add_option("FILE", files, Say(Message::HelpFiles))->required();
    AddFormat(*summary, format, {"table", "json"});

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // Help and version are printed by CLI11 itself, and the run ends with its exit status.
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // Other parse errors: CLI11's text is caught in `said` and said as one error line, and the
        // status returned is ours, not CLI11's.
        std::ostringstream said;
        app.exit(e, std::cout, said);
        SayOnStderr(Severity::Error, said.str());
        return static_cast<int>(ExitStatus::BadCommandLine);
    }

    // summary and listen come before the port check: summary reads only files and listen keeps its
    // port in `listen`, so neither uses `line`.
    if (summary->parsed()) return RunSummaryOfFiles(files, format == "json");
    if (listen.command->parsed()) return RunListenCommand(listen);
    if (std::string problem = PortProblem(line.port); !problem.empty()) return Refuse(problem);
    // Turns --id into the meters of `line`; write takes a single meter, the others may take
    // several.
    if (std::string problem;
        !ChooseLine(idText, write->parsed() ? MeterCount::One : MeterCount::Several, line, problem)) {
        return Refuse(problem);
    }
    // Only when given; otherwise line.exchange keeps its default byte timeout.
    if (byteTimeoutText) {
        std::string problem;
        const std::optional<int> byteTimeout = ByteTimeoutOfText(*byteTimeoutText, problem);
        if (!byteTimeout) return Refuse(problem);
        line.exchange.byteTimeoutMs = *byteTimeout;
    }

    // The --format names mapped to their Format; read, publish and watch are dispatched below, and
    // a run that passes all three is write.
    const std::map<std::string, Format> formats{{"table", Format::Table},
                                                {"tsv", Format::Tsv},
                                                {"json", Format::Json},
                                                {"csv", Format::Csv},
                                                {"jsonl", Format::Jsonl}};
    if (read->parsed()) {
        // No --format: a table on a terminal, tab-separated values when stdout is a pipe or a
        // file.
        const std::string chosen = !format.empty() ? format : IsTerminal(stdout) ? "table" : "tsv";
        return RunRead(line, formats.at(chosen));
    }
    if (publish->parsed()) {
        std::string problem;
        if (!TakeInterval(*publish, publishOptions.intervalText, publishOptions.intervalSeconds, problem)) {
            return Refuse(problem);
        }
        return RunPublish(line, publishOptions);
    }
    if (watchCommand->parsed()) {
        std::string problem;
        if (!TakeInterval(*watchCommand, intervalText, watch.intervalSeconds, problem)) return Refuse(problem);
        // Only a given --count or --duration is parsed; an absent one leaves its field of `watch`
        // as it was.
        if (countOption->count() > 0) {
            watch.count = CountOfText(countText, problem);
            if (!watch.count) return Refuse(problem);
        }
        if (durationOption->count() > 0) {
            watch.durationSeconds = DurationOfText(durationText, problem);
            if (!watch.durationSeconds) return Refuse(problem);
        }
        watch.reconnect = !noReconnect;
        if (!split.empty()) {
            // A split needs a file to split: with no --output, --split is refused.
            if (watch.output.empty()) return Refuse(Say(Message::SplitNeedsOutput));
            watch.split = split == "hour" ? SplitBy::Hour : SplitBy::Day;
        }
        // A table only when a person reads it, with no --output and stdout a terminal; a file or a
        // pipe gets csv by default.
        const bool toPerson = watch.output.empty() && IsTerminal(stdout);
        const std::string chosen = !format.empty() ? format : toPerson ? "table" : "csv";
        return RunWatch(line, watch, formats.at(chosen));
    }
    // The one subcommand left: summary, listen, read, publish and watch have all returned above.
    return RunWrite(line, registerText, valueText);
}
