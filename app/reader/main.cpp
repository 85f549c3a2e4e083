// qavn_meter: reads, logs and writes the meter's registers from a console.
#include <CLI/CLI.hpp>
#include <map>

#include "app/reader/commands.h"
#include "app/reader/platform.h"

namespace {

constexpr const char* kVersion = "qavn_meter " QAVN_VERSION;

// The window's seven rates.
const std::vector<int> kBaudRates{2400, 4800, 9600, 14400, 19200, 38400, 115200};

void AddLineOptions(CLI::App& command, LineOptions& line) {
    command.add_option("--port", line.port, "COMn (as in the window) or a device path")->required();
    command.add_option("--baud", line.exchange.baudRate, "bit rate (default 9600)")->check(CLI::IsMember(kBaudRates));
    command.add_option("--id", line.exchange.slaveAddress, "the meter's address, 1-50 (default 1)")
        ->check(CLI::Range(1, 50));
    command.add_option("--retries", line.exchange.retries, "tries after the first (default 2)")
        ->check(CLI::Range(0, 100));
}

CLI::Option* AddFormat(CLI::App& command, std::string& format, std::vector<std::string> names) {
    return command.add_option("--format", format, "output format")->check(CLI::IsMember(std::move(names)));
}

}  // namespace

int main(int argc, char** argv) {
    StartUp();
    CLI::App app{
        "Reads, logs and writes the registers of a QAVN_M30517 coulomb meter over Modbus RTU.\n"
        "Exit status: 0 done, 2 bad command line (or an output file of other contents), "
        "3 the port did not open, 4 no answer after the retries, 5 only damaged or foreign replies, "
        "6 the meter refused."};
    app.set_version_flag("--version", kVersion);
    app.require_subcommand(1);

    LineOptions line;
    std::string format;

    CLI::App* read = app.add_subcommand("read", "read the 50 registers once and print them");
    AddLineOptions(*read, line);
    AddFormat(*read, format, {"table", "tsv", "json"});

    WatchOptions watch;
    int count = 0;
    double duration = 0;
    CLI::App* watchCommand =
        app.add_subcommand("watch",
                           "read every INTERVAL seconds until --count readings, --duration, or Ctrl+C; a reading "
                           "that fails after its retries is counted and skipped once one has succeeded");
    AddLineOptions(*watchCommand, line);
    watchCommand->add_option("--interval", watch.intervalSeconds, "seconds between readings (default 1)")
        ->check(CLI::PositiveNumber);
    CLI::Option* countOption =
        watchCommand->add_option("--count", count, "stop after N readings")->check(CLI::PositiveNumber);
    CLI::Option* durationOption =
        watchCommand->add_option("--duration", duration, "stop after SECONDS")->check(CLI::PositiveNumber);
    countOption->excludes(durationOption);
    AddFormat(*watchCommand, format, {"csv", "jsonl", "table"});
    watchCommand->add_option("--output", watch.output, "append the readings to FILE");

    std::string registerText, valueText;
    CLI::App* write = app.add_subcommand("write", "write one register and print it before and after");
    AddLineOptions(*write, line);
    write->add_option("REGISTER", registerText, "0009H, 9 or 0x9")->required();
    write->add_option("VALUE", valueText, "a decimal integer")->required();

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
