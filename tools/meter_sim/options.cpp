#include "options.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace {

constexpr std::array<unsigned, 8> kBaudRates = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

bool parse_number(const std::string& text, unsigned long min, unsigned long max, unsigned long& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty() && out >= min && out <= max;
}

std::string number_error(const std::string& option, unsigned long min, unsigned long max) {
    return option + " needs a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
           ", for example " + option + " " + std::to_string(min);
}

}  // namespace

const char* usage_text() {
    return "Usage: meter_sim (--link PATH | --device DEVICE) [options]\n"
           "\n"
           "A simulated battery coulomb meter: a Modbus RTU slave holding the 50\n"
           "registers 0000H-0031H, answering read (function 3) and write (function 6)\n"
           "requests and noting the plain-text commands RQMB and pwd=.\n"
           "\n"
           "Where the meter listens (one of them is needed):\n"
           "  --link PATH      create a pseudo-terminal and make PATH a symbolic link\n"
           "                   to it; the link is removed again on exit\n"
           "  --device DEVICE  open a serial device, e.g. /dev/ttyUSB0\n"
           "\n"
           "Options:\n"
           "  --baud N         bit rate: 1200, 2400, 4800, 9600, 19200, 38400, 57600 or\n"
           "                   115200 (default 9600); also sets the frame gap and 0022H\n"
           "  --slave N        slave address 1-247 the meter starts with (default 1);\n"
           "                   writing register 0000H changes it\n"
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
           "                   the values are those the reply was built from\n"
           "\n"
           "Faults, each hitting every N-th reply to a read request (combinable):\n"
           "  --bad-crc N      damage the reply's checksum\n"
           "  --exception N    send a Modbus exception reply (function 0x83) instead\n"
           "  --short N        cut the reply off after half of its bytes\n"
           "  --silent N       send no reply at all\n"
           "  --gaps N         add a 1 ms pause after each byte of the reply\n"
           "  --extra N        send three stray bytes after the reply\n"
           "  --foreign N      send the reply from the next slave address (ours + 1,\n"
           "                   247 wraps to 1) with a valid checksum\n"
           "  --unsolicited N  send the reply a second time, unasked, right after it\n"
           "\n"
           "  --silent-from N --silent-count K\n"
           "                   answer none of the read requests N to N+K-1 (counted\n"
           "                   from 1), and all before and after\n"
           "\n"
           "  --help           show this text\n"
           "\n"
           "When the meter is ready it prints \"ready PATH\" on standard output.\n"
           "SIGTERM or SIGINT stops it. Everything else it says goes to standard error.\n";
}

ParsedOptions parse_options(const std::vector<std::string>& args) {
    ParsedOptions parsed;
    Options& o = parsed.options;

    struct CountOption {
        const char* name;
        unsigned* target;
    };
    const std::array<CountOption, 10> counts = {{
        {"--bad-crc", &o.faults.bad_crc},
        {"--exception", &o.faults.exception},
        {"--short", &o.faults.short_reply},
        {"--silent", &o.faults.silent},
        {"--gaps", &o.faults.gaps},
        {"--extra", &o.faults.extra},
        {"--foreign", &o.faults.foreign},
        {"--unsolicited", &o.faults.unsolicited},
        {"--silent-from", &o.faults.silent_from},
        {"--silent-count", &o.faults.silent_count},
    }};

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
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
        if (arg.rfind("--", 0) != 0) {
            parsed.error = "unexpected word \"" + arg + "\"; options start with --, see --help";
            return parsed;
        }
        auto count = std::find_if(counts.begin(), counts.end(), [&](const CountOption& c) { return arg == c.name; });
        const bool takes_value = count != counts.end() || arg == "--link" || arg == "--device" || arg == "--trace" ||
                                 arg == "--slave" || arg == "--seed" || arg == "--baud";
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
            o.slave = static_cast<int>(n);
        } else if (arg == "--seed") {
            if (!parse_number(value, 0, UINT32_MAX, n)) {
                parsed.error = number_error(arg, 0, UINT32_MAX);
                return parsed;
            }
            o.seed = static_cast<std::uint32_t>(n);
        } else if (arg == "--baud") {
            if (!parse_number(value, 1, UINT32_MAX, n) ||
                std::find(kBaudRates.begin(), kBaudRates.end(), n) == kBaudRates.end()) {
                parsed.error = "--baud must be one of 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200";
                return parsed;
            }
            o.baud = static_cast<unsigned>(n);
        }
    }

    if ((o.faults.silent_from == 0) != (o.faults.silent_count == 0)) {
        parsed.error = "--silent-from and --silent-count go together, e.g. --silent-from 5 --silent-count 3";
        return parsed;
    }
    if (o.link.empty() == o.device.empty()) {
        parsed.error =
            "give either --link PATH (a pseudo-terminal) or --device DEVICE (a serial port), not both or none";
    }
    return parsed;
}
