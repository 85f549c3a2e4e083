/*
 * Turns the command-line words into an Options value, or into one message saying what was wrong,
 * and supplies the help text that describes the options. parse_options walks the words once. It
 * sets plain flags directly, fills the fault counts through a table of name and field pairs, and
 * checks each number against its range with parse_number. Only after every word is read does it
 * check the options that depend on each other. The first error stops parsing and is the one
 * returned.
 */
#include "options.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace {

// These are the only rates --baud accepts; the list is checked after the value has parsed as a
// number.
constexpr std::array<unsigned, 8> kBaudRates = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// Accepts only a text that is wholly a decimal number inside min..max. "12x" stops before the end
// and fails, "" fails, and "0" fails when min is 1. from_chars takes no leading sign or space, and
// it reports an error for a value too large for unsigned long, so those fail too.
bool parse_number(const std::string& text, unsigned long min, unsigned long max, unsigned long& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty() && out >= min && out <= max;
}

// For example, number_error("--slave", 1, 247) gives "--slave needs a whole number from 1 to 247,
// for example --slave 1"; the example always uses the lower bound.
std::string number_error(const std::string& option, unsigned long min, unsigned long max) {
    return option + " needs a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
           ", for example " + option + " " + std::to_string(min);
}

// "1,2,3": addresses 1-247, each once.
bool parse_addresses(const std::string& text, std::vector<int>& out) {
    out.clear();
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        unsigned long n = 0;
        // Each piece runs up to the next comma, or to the end once find returns npos. An empty
        // piece, as in "1,,2" or the trailing comma of "1,2,", fails parse_number and with it the
        // whole list.
        if (!parse_number(text.substr(start, comma - start), 1, 247, n)) return false;
        // A repeated address fails the list: for "3,1,3" the third piece finds 3 already in out.
        if (std::find(out.begin(), out.end(), static_cast<int>(n)) != out.end()) return false;
        out.push_back(static_cast<int>(n));
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

}  // namespace

// The text is a fixed literal, so its option names and ranges have to be kept in step with
// parse_options by hand.
const char* usage_text() {
    return "Usage: meter_sim (--link PATH | --device DEVICE | --tcp HOST:PORT |\n"
           "                 --modbus-tcp HOST:PORT) [options]\n"
           "\n"
           "A simulated battery coulomb meter: a Modbus RTU slave holding the 50\n"
           "registers 0000H-0031H, answering read (function 3) and write (function 6)\n"
           "requests and noting the plain-text commands RQMB and pwd=.\n"
           "\n"
           "Where the meter listens (one of them is needed):\n"
           "  --link PATH      create a pseudo-terminal and make PATH a symbolic link\n"
           "                   to it; the link is removed again on exit\n"
           "  --device DEVICE  open a serial device, e.g. /dev/ttyUSB0\n"
           "  --tcp HOST:PORT  listen for a TCP connection carrying the same RTU frames\n"
           "                   as the serial line (a transparent serial server);\n"
           "                   HOST is an IPv4 or IPv6 address ([::1]); PORT 0 picks a\n"
           "                   free port, which the ready line names\n"
           "  --modbus-tcp HOST:PORT\n"
           "                   listen for Modbus TCP: the MBAP header (transaction\n"
           "                   identifier, unit identifier = slave address) and no\n"
           "                   checksum, as a gateway speaks it\n"
           "                   One connection is served at a time; a new one replaces\n"
           "                   it. On TCP replies leave at once (no pacing).\n"
           "\n"
           "Options:\n"
           "  --baud N         bit rate: 1200, 2400, 4800, 9600, 19200, 38400, 57600 or\n"
           "                   115200 (default 9600); also sets the frame gap and 0022H\n"
           "  --slave N        slave address 1-247 the meter starts with (default 1);\n"
           "                   writing register 0000H changes it\n"
           "  --slaves A,B,... several meters on the one line, each answering to its\n"
           "                   address (1-247) with its own values: the k-th (from 0)\n"
           "                   is seeded with --seed + k\n"
           "  --silent-slave A,B,...\n"
           "                   of those meters, the ones that never answer (a meter\n"
           "                   switched off on the bus)\n"
           "  --drop-after N   TCP: close the connection after N replies on it, as a\n"
           "                   serial server that restarts; the next connection is\n"
           "                   served again\n"
           "  --seed N         seed of the simulated measurements (default 1); the same\n"
           "                   seed and the same requests give the same replies\n"
           "  --freeze         keep the measured values constant; otherwise every read\n"
           "                   request moves them on by one simulated minute\n"
           "  --store-off-by-one\n"
           "                   store one more than a single-register write asks, and\n"
           "                   echo the value stored\n"
           "  --no-pacing      write each reply at once; by default its bytes leave at\n"
           "                   the pace of the baud rate, 10 bits a byte (a whole read\n"
           "                   reply takes 109 ms at 9600 bit/s, 9.1 ms at 115200)\n"
           "  --trace FILE     append one line per read reply, write and text command\n"
           "                   to FILE:\n"
           "                     reply <n> <ok|fault+fault...> <50 register values>\n"
           "                     write <address> <value>\n"
           "                     text RQMB | text pwd\n"
           "                   n counts the read requests answered (a silent reply\n"
           "                   too); the faults are named as the options below (a\n"
           "                   request in the --silent-from stretch shows as silent);\n"
           "                   the values are those the reply was built from; it\n"
           "                   follows one meter, so it needs a single slave\n"
           "\n"
           "Faults, each hitting every N-th reply to a read request (combinable):\n"
           "  --bad-crc N      damage the reply's checksum\n"
           "  --exception N    send a Modbus exception reply (function 0x83) instead\n"
           "  --short N        cut the reply off after half of its bytes\n"
           "  --silent N       send no reply at all\n"
           "  --gaps N         add a 1 ms pause after each byte of the reply\n"
           "  --stall N --stall-ms MS\n"
           "                   stop the reply after half of its bytes and send the\n"
           "                   rest MS milliseconds later, as an adapter that holds\n"
           "                   bytes back does\n"
           "  --extra N        send three stray bytes after the reply\n"
           "  --foreign N      send the reply from the next slave address (ours + 1,\n"
           "                   247 wraps to 1) with a valid checksum\n"
           "  --unsolicited N  send the reply a second time, unasked, right after it\n"
           "                   With several slaves each meter counts its own replies.\n"
           "                   On --modbus-tcp, which has no checksum, --bad-crc sends\n"
           "                   the reply with another transaction identifier, and\n"
           "                   --foreign with another unit identifier\n"
           "\n"
           "  --silent-from N --silent-count K\n"
           "                   answer none of the read requests N to N+K-1 (counted\n"
           "                   from 1), and all before and after\n"
           "\n"
           "  --help           show this text\n"
           "\n"
           "When the meter is ready it prints \"ready PATH\" on standard output; on TCP\n"
           "\"ready tcp://HOST:PORT\" or \"ready modbus-tcp://HOST:PORT\" with the port\n"
           "it listens on.\n"
           "SIGTERM or SIGINT stops it. Everything else it says goes to standard error.\n";
}

ParsedOptions parse_options(const std::vector<std::string>& args) {
    ParsedOptions parsed;
    Options& o = parsed.options;

    struct CountOption {
        const char* name;
        unsigned* target;
    };
    // Each name here takes a value from 1 to 1000000, so 0, which FaultEvery uses for never,
    // cannot be given; the pairing checks below rely on that.
    const std::array<CountOption, 12> counts = {{
        {"--bad-crc", &o.faults.bad_crc},
        {"--exception", &o.faults.exception},
        {"--short", &o.faults.short_reply},
        {"--silent", &o.faults.silent},
        {"--gaps", &o.faults.gaps},
        {"--stall", &o.faults.stall},
        {"--stall-ms", &o.faults.stall_ms},
        {"--extra", &o.faults.extra},
        {"--foreign", &o.faults.foreign},
        {"--unsolicited", &o.faults.unsolicited},
        {"--silent-from", &o.faults.silent_from},
        {"--silent-count", &o.faults.silent_count},
    }};

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // --help returns at once, so the words after it and the checks at the end are skipped.
        if (arg == "--help") {
            o.help = true;
            return parsed;
        }
        if (arg == "--freeze") {
            o.freeze = true;
            continue;
        }
        if (arg == "--store-off-by-one") {
            o.store_off_by_one = true;
            continue;
        }
        if (arg == "--no-pacing") {
            o.pacing = false;
            continue;
        }
        // Only a word in an option's place reaches this test; values are taken by ++i below, so
        // "--link --freeze" makes "--freeze" the link path.
        if (arg.rfind("--", 0) != 0) {
            parsed.error = "unexpected word \"" + arg + "\"; options start with --, see --help";
            return parsed;
        }
        auto count = std::find_if(counts.begin(), counts.end(), [&](const CountOption& c) { return arg == c.name; });
        // A name that is neither a flag above nor in this list is unknown.
        const bool takes_value = count != counts.end() || arg == "--link" || arg == "--device" || arg == "--trace" ||
                                 arg == "--slave" || arg == "--seed" || arg == "--baud" || arg == "--tcp" ||
                                 arg == "--modbus-tcp" || arg == "--slaves" || arg == "--silent-slave" ||
                                 arg == "--drop-after";
        if (!takes_value) {
            parsed.error = "unknown option " + arg + "; see --help for the options";
            return parsed;
        }
        if (i + 1 == args.size()) {
            parsed.error = arg + " needs a value after it; see --help";
            return parsed;
        }
        const std::string& value = args[++i];
        unsigned long n = 0;

        // count->target points into o.faults, so this sets the named field; a repeated option
        // overwrites the earlier count.
        if (count != counts.end()) {
            if (!parse_number(value, 1, 1000000, n)) {
                parsed.error = number_error(arg, 1, 1000000);
                return parsed;
            }
            *count->target = static_cast<unsigned>(n);
        } else if (arg == "--link") {
            o.link = value;
        } else if (arg == "--device") {
            o.device = value;
        } else if (arg == "--trace") {
            o.trace = value;
        } else if (arg == "--slave") {
            if (!parse_number(value, 1, 247, n)) {
                parsed.error = number_error(arg, 1, 247);
                return parsed;
            }
            // --slave replaces the whole list with its one address, and --slaves replaces it as
            // well, so the later one wins: "--slaves 1,2 --slave 5" leaves just 5.
            o.slaves = {static_cast<int>(n)};
        } else if (arg == "--slaves" || arg == "--silent-slave") {
            if (!parse_addresses(value, arg == "--slaves" ? o.slaves : o.silent_slaves)) {
                parsed.error =
                    arg + " needs slave addresses 1-247 separated by commas, each once, e.g. " + arg + " 1,2,3";
                return parsed;
            }
        } else if (arg == "--tcp" || arg == "--modbus-tcp") {
            // Both options share one HOST:PORT field, so the later of --tcp and --modbus-tcp sets
            // both the place and the framing.
            o.listen = value;
            o.framing = arg == "--tcp" ? Framing::rtu : Framing::mbap;
        } else if (arg == "--drop-after") {
            if (!parse_number(value, 1, 1000000, n)) {
                parsed.error = number_error(arg, 1, 1000000);
                return parsed;
            }
            o.drop_after = static_cast<unsigned>(n);
        } else if (arg == "--seed") {
            if (!parse_number(value, 0, UINT32_MAX, n)) {
                parsed.error = number_error(arg, 0, UINT32_MAX);
                return parsed;
            }
            o.seed = static_cast<std::uint32_t>(n);
        } else if (arg == "--baud") {
            // Parsing up to UINT32_MAX first lets any number through to the list check, so a rate
            // off the list and a word that is not a number get the same message.
            if (!parse_number(value, 1, UINT32_MAX, n) ||
                std::find(kBaudRates.begin(), kBaudRates.end(), n) == kBaudRates.end()) {
                parsed.error = "--baud must be one of 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200";
                return parsed;
            }
            o.baud = static_cast<unsigned>(n);
        }
    }

    // These pairs rely on 0 meaning not given: --silent-from 5 on its own leaves silent_count at 0
    // and fails, and so does --stall-ms without --stall.
    if ((o.faults.silent_from == 0) != (o.faults.silent_count == 0)) {
        parsed.error = "--silent-from and --silent-count go together, e.g. --silent-from 5 --silent-count 3";
        return parsed;
    }
    if ((o.faults.stall == 0) != (o.faults.stall_ms == 0)) {
        parsed.error = "--stall and --stall-ms go together, e.g. --stall 3 --stall-ms 100";
        return parsed;
    }
    // An empty string counts as not given, so exactly one of --link, --device and
    // --tcp/--modbus-tcp must end up with a non-empty value; repeating --link still counts once.
    const int places = int{!o.link.empty()} + int{!o.device.empty()} + int{!o.listen.empty()};
    if (places != 1) {
        parsed.error =
            "give one place, and only one: --link PATH (a pseudo-terminal), --device DEVICE (a serial port) or "
            "--tcp/--modbus-tcp "
            "HOST:PORT (a TCP port)";
        return parsed;
    }
    // This check runs after the loop because --slaves may come after --silent-slave. For example,
    // --silent-slave 3 with the default list {1} fails.
    for (int silent : o.silent_slaves) {
        if (std::find(o.slaves.begin(), o.slaves.end(), silent) == o.slaves.end()) {
            parsed.error = "--silent-slave " + std::to_string(silent) + " is not one of the meters of --slaves";
            return parsed;
        }
    }
    if (o.drop_after != 0 && o.listen.empty()) {
        parsed.error = "--drop-after closes TCP connections; use it with --tcp or --modbus-tcp";
        return parsed;
    }
    // The default list holds one slave, so this fires only after --slaves with two or more
    // addresses. As the last check it needs no early return.
    if (!o.trace.empty() && o.slaves.size() > 1) {
        parsed.error = "--trace follows one meter; leave it out with several --slaves";
    }
    return parsed;
}
