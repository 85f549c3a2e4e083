// qavn_meter: reads, logs and writes the meter's registers from a console.
#include <CLI/CLI.hpp>
#include <map>

#include "app/command_line_texts.h"
#include "app/reader/commands.h"
#include "app/reader/platform.h"

namespace {

constexpr const char* kVersion = "qavn_meter " QAVN_VERSION;

// The window's seven rates.
const std::vector<int> kBaudRates{2400, 4800, 9600, 14400, 19200, 38400, 115200};

void AddLineOptions(CLI::App& command, LineOptions& line) {
    command.add_option("--port", line.port, Say(Message::HelpPort))->required();
    command.add_option("--baud", line.exchange.baudRate, Say(Message::HelpBaud))->check(CLI::IsMember(kBaudRates));
    command.add_option("--id", line.exchange.slaveAddress, Say(Message::HelpId))->check(CLI::Range(1, 50));
    command.add_option("--retries", line.exchange.retries, Say(Message::HelpRetries))->check(CLI::Range(0, 100));
}

CLI::Option* AddFormat(CLI::App& command, std::string& format, std::vector<std::string> names) {
    return command.add_option("--format", format, Say(Message::HelpFormat))->check(CLI::IsMember(std::move(names)));
}

}  // namespace

int main(int argc, char** argv) {
    StartUp(argc, argv);
    CLI::App app{Say(Message::ReaderAbout)};
    SpeakUsersLanguage(app, kVersion);
    app.require_subcommand(1);

    LineOptions line;
    std::string format;

    CLI::App* read = AddSubcommand(app, "read", Message::HelpRead);
    AddLineOptions(*read, line);
    AddFormat(*read, format, {"table", "tsv", "json"});

    WatchOptions watch;
    int count = 0;
    double duration = 0;
    CLI::App* watchCommand = AddSubcommand(app, "watch", Message::HelpWatch);
    AddLineOptions(*watchCommand, line);
    watchCommand->add_option("--interval", watch.intervalSeconds, Say(Message::HelpInterval))
        ->check(CLI::PositiveNumber);
    CLI::Option* countOption =
        watchCommand->add_option("--count", count, Say(Message::HelpCount))->check(CLI::PositiveNumber);
    CLI::Option* durationOption =
        watchCommand->add_option("--duration", duration, Say(Message::HelpDuration))->check(CLI::PositiveNumber);
    countOption->excludes(durationOption);
    AddFormat(*watchCommand, format, {"csv", "jsonl", "table"});
    watchCommand->add_option("--output", watch.output, Say(Message::HelpOutput));

    std::string registerText, valueText;
    CLI::App* write = AddSubcommand(app, "write", Message::HelpWrite);
    AddLineOptions(*write, line);
    write->add_option("REGISTER", registerText, Say(Message::HelpRegister))->required();
    write->add_option("VALUE", valueText, Say(Message::HelpValue))->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return static_cast<int>(ExitStatus::BadCommandLine);
    }

    const std::map<std::string, Format> formats{{"table", Format::Table},
                                                {"tsv", Format::Tsv},
                                                {"json", Format::Json},
                                                {"csv", Format::Csv},
                                                {"jsonl", Format::Jsonl}};
    if (read->parsed()) {
        const std::string chosen = !format.empty() ? format : IsTerminal(stdout) ? "table" : "tsv";
        return RunRead(line, formats.at(chosen));
    }
    if (watchCommand->parsed()) {
        if (countOption->count() > 0) watch.count = count;
        if (durationOption->count() > 0) watch.durationSeconds = duration;
        const bool toPerson = watch.output.empty() && IsTerminal(stdout);
        const std::string chosen = !format.empty() ? format : toPerson ? "table" : "csv";
        return RunWatch(line, watch, formats.at(chosen));
    }
    return RunWrite(line, registerText, valueText);
}
