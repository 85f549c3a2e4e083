// modbus_master_poll: polls a meter's 50 holding registers with plain
// libmodbus at a fixed interval and reports what that cost, as the yardstick
// for the host program.

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include <modbus.h>

namespace {

// Command-line settings with their defaults; parse requires that exactly one of device and tcpHost
// ends up non-empty.
struct PollOptions {
    std::string device;
    std::string tcpHost;  // or Modbus TCP to this IPv4 address
    int tcpPort = 0;
    int baud = 115200;
    int slave = 1;
    double interval = 0.05;
    double seconds = 30;
    bool jsonl = false;  // each good reading to standard output
};

const char* kUsage =
    "Usage: modbus_master_poll (--device PATH | --modbus-tcp IPV4:PORT) [--baud N] [--slave N]\n"
    "                          [--interval S] [--seconds S] [--jsonl]\n"
    "\n"
    "Reads holding registers 0000H-0031H (function 3) every S seconds and at the\n"
    "end prints key=value lines: ticks, good, failed, cpu_us_per_good, max_rss_kb.\n"
    "A read that takes longer than the interval is followed by the next at once,\n"
    "not by a burst.\n"
    "\n"
    "  --device PATH   serial device or pseudo-terminal link of the meter\n"
    "  --modbus-tcp IPV4:PORT\n"
    "                  or a Modbus TCP server, e.g. meter_sim --modbus-tcp\n"
    "  --baud N        bit rate, 8N1 (default 115200)\n"
    "  --slave N       slave address 1-247 (default 1)\n"
    "  --interval S    seconds between reads, e.g. 0.05 (default 0.05)\n"
    "  --seconds S     how long to poll, by the clock on the wall (default 30)\n"
    "  --jsonl         write each good reading to standard output as one line,\n"
    "                  {\"registers\":[50 raw values]}, in one write, as a reader\n"
    "                  into a pipe does; the key=value lines go to standard error\n";

// Accepts only text that from_chars consumes whole as a finite double, so "12x", "inf" and "nan"
// all fail.
bool to_number(const std::string& text, double& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

// Returns an empty text when the command line is usable.
std::string parse(int argc, char** argv, PollOptions& o) {
    // Options come as name-value pairs, so i steps by two.
    for (int i = 1; i < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--jsonl") {
            o.jsonl = true;
            --i;  // a flag without a value
            continue;
        }
        if (i + 1 >= argc) return name + " needs a value after it";
        const std::string value = argv[i + 1];
        double n = 0;
        if (name == "--device") {
            o.device = value;
        } else if (name == "--modbus-tcp") {
            const size_t colon = value.rfind(':');
            double port = 0;
            if (colon == std::string::npos || !to_number(value.substr(colon + 1), port) || port < 1 || port > 65535) {
                return "--modbus-tcp needs IPV4:PORT, e.g. 127.0.0.1:5020";
            }
            o.tcpHost = value.substr(0, colon);
            o.tcpPort = static_cast<int>(port);
        } else if (!to_number(value, n)) {
            return name + " needs a number, not \"" + value + "\"";
        } else if (name == "--baud" && n >= 1 && n == std::floor(n)) {
            o.baud = static_cast<int>(n);
        } else if (name == "--slave" && n >= 1 && n <= 247 && n == std::floor(n)) {
            o.slave = static_cast<int>(n);
        } else if (name == "--interval" && n > 0) {
            o.interval = n;
        } else if (name == "--seconds" && n > 0) {
            o.seconds = n;
        } else {
            return "cannot use " + name + " " + value + "; see the usage below";
        }
    }
    // Both given and neither given are rejected alike, since the two emptiness tests then agree.
    if (o.device.empty() == o.tcpHost.empty()) return "give --device or --modbus-tcp";
    return {};
}

// The fraction adds less than one second of nanoseconds, so a single carry suffices, e.g. tv_nsec
// 700000000 plus 0.4 s gives 1100000000, carried to one second and 100000000.
timespec add_seconds(timespec t, double s) {
    double whole = std::floor(s);
    t.tv_sec += static_cast<time_t>(whole);
    t.tv_nsec += static_cast<long>((s - whole) * 1e9);
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

bool before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

double micros(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec); }

timespec now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
}

// One reading as a JSON line of its raw registers, written whole.
bool write_reading(const uint16_t (&regs)[50]) {
    // Sized for the 14-character prefix, fifty values of at most five digits each with a comma,
    // the closing three characters and some slack; no terminating zero is written.
    char line[16 + 50 * 6 + 3];
    size_t n = 0;
    const auto put = [&](const char* text) {
        for (; *text != 0; ++text) line[n++] = *text;
    };
    put("{\"registers\":[");
    for (size_t k = 0; k < 50; ++k) {
        if (k > 0) line[n++] = ',';
        // to_chars returns the end of the digits just written, which becomes the new fill length.
        n = static_cast<size_t>(std::to_chars(line + n, line + sizeof line, regs[k]).ptr - line);
    }
    put("]}\n");
    // The line goes out in one write call; a short or failed write counts as failure and ends the
    // polling.
    return write(1, line, n) == static_cast<ssize_t>(n);
}

}  // namespace

int main(int argc, char** argv) {
    PollOptions o;
    // --help is honoured only as the sole argument; anywhere else parse reports it as an error.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::string error = parse(argc, argv, o);
    if (!error.empty()) {
        std::fprintf(stderr, "modbus_master_poll: %s\n\n%s", error.c_str(), kUsage);
        // Exit 2 means a usage error, 1 a failed open or no good read, and 0 at least one good
        // read.
        return 2;
    }

    // RTU is fixed at no parity, eight data bits and one stop bit.
    modbus_t* ctx = o.tcpHost.empty() ? modbus_new_rtu(o.device.c_str(), o.baud, 'N', 8, 1)
                                      : modbus_new_tcp(o.tcpHost.c_str(), o.tcpPort);
    if (!ctx || modbus_set_slave(ctx, o.slave) != 0 || modbus_connect(ctx) != 0) {
        const std::string where = o.tcpHost.empty() ? o.device + " at " + std::to_string(o.baud) + " bit/s"
                                                    : o.tcpHost + ":" + std::to_string(o.tcpPort);
        std::fprintf(stderr, "modbus_master_poll: cannot open %s: %s; check the address and the rate\n", where.c_str(),
                     modbus_strerror(errno));
        // ctx is null when creation itself failed, so it is freed only when it exists.
        if (ctx) modbus_free(ctx);
        return 1;
    }

    // Reads are scheduled on absolute times so that slow replies do not
    // stretch the interval; the run ends by the wall clock, so that a rate
    // taken from it is the rate the meter allowed.
    timespec next = now();
    const timespec end = add_seconds(next, o.seconds);
    long ticks = 0, good = 0;
    uint16_t regs[50];
    for (;;) {
        // Sleeps until the absolute deadline; a deadline already past returns at once, so a late
        // read is followed straight away.
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        const timespec started = now();
        // The end is tested after waking, so the run stops on the first tick at or past its end.
        if (!before(started, end)) break;
        ++ticks;
        // Reads registers 0 to 49 from the slave set above; anything short of all 50 counts as a
        // failed tick.
        if (modbus_read_registers(ctx, 0, 50, regs) == 50) {
            ++good;
            if (o.jsonl && !write_reading(regs)) break;
        }
        next = add_seconds(next, o.interval);
        // A schedule that has fallen behind restarts from this read's start instead of firing the
        // missed ticks in a burst.
        if (before(next, started)) next = started;
    }
    modbus_close(ctx);
    modbus_free(ctx);

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // CPU time covers the whole process, setup included, as user plus system time.
    const double cpu_us = micros(usage.ru_utime) + micros(usage.ru_stime);
    // With --jsonl the report moves to standard error, so standard output carries only readings.
    std::FILE* report = o.jsonl ? stderr : stdout;
    std::fprintf(report, "ticks=%ld\n", ticks);
    std::fprintf(report, "good=%ld\n", good);
    std::fprintf(report, "failed=%ld\n", ticks - good);
    std::fprintf(report, "cpu_us_per_good=%.1f\n", good > 0 ? cpu_us / static_cast<double>(good) : 0.0);
    // ru_maxrss is the peak resident size, in kilobytes on Linux.
    std::fprintf(report, "max_rss_kb=%ld\n", usage.ru_maxrss);
    return good > 0 ? 0 : 1;
}
