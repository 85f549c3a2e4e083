// meter_sim: a simulated coulomb meter on a pseudo-terminal or serial port.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "options.h"
#include "session.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void on_stop_signal(int) { g_stop = 1; }

// Modbus RTU ends a frame after 3.5 character times of silence; above
// 19200 bit/s the gap is fixed at 1.75 ms.
Clock::duration frame_gap(unsigned baud) {
    const auto ns = baud > 19200 ? 1750000L : static_cast<long>(3.5 * 11 * 1e9 / baud);
    return std::chrono::nanoseconds(ns);
}

// Bursts longer than this are line noise; handle what we have.
constexpr size_t kMaxBurst = 4096;

// SIGTERM and SIGINT stay blocked except while waiting in ppoll, so that
// a signal never cuts a reply in half and one that comes early (even
// before the ready line) still ends in a clean stop. Returns the mask to
// wait with.
sigset_t take_over_stop_signals() {
    sigset_t stop_signals, waiting_mask;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    sigprocmask(SIG_BLOCK, &stop_signals, &waiting_mask);
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    return waiting_mask;
}

timespec time_until(Clock::time_point when, Clock::time_point now) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(when - now, Clock::duration{0}));
    return {static_cast<time_t>(ns.count() / 1000000000), static_cast<long>(ns.count() % 1000000000)};
}

// Waits for bytes from the host, for the end of a request (a frame gap
// after its last byte) and for the next byte due out, whichever comes
// first; replies leave at their pace while requests keep being read.
int serve(Session& s, unsigned baud, const sigset_t& waiting_mask) {
    const Clock::duration gap = frame_gap(baud);
    std::vector<std::uint8_t> burst;
    Clock::time_point last_received{};
    while (!g_stop) {
        Clock::time_point now = Clock::now();
        send_due(s, now);
        if (!burst.empty() && now - last_received >= gap) {
            handle_burst(s, burst, now);
            burst.clear();
            continue;
        }

        std::optional<Clock::time_point> wake;
        if (!burst.empty()) wake = last_received + gap;
        if (!s.outbox.pending.empty() && (!wake || s.outbox.pending.front().due < *wake)) {
            wake = s.outbox.pending.front().due;
        }
        const timespec timeout = wake ? time_until(*wake, now) : timespec{};
        pollfd p{s.line.fd, POLLIN, 0};
        int ready = ppoll(&p, 1, wake ? &timeout : nullptr, &waiting_mask);
        if (ready < 0) {
            if (errno == EINTR) continue;
            std::fprintf(stderr, "meter_sim: waiting for the line failed: %s\n", std::strerror(errno));
            return 1;
        }
        if (ready == 0) continue;
        std::uint8_t buf[512];
        ssize_t n = read(s.line.fd, buf, sizeof buf);
        if (n > 0) {
            burst.insert(burst.end(), buf, buf + n);
            last_received = Clock::now();
            if (burst.size() >= kMaxBurst) {
                handle_burst(s, burst, last_received);
                burst.clear();
            }
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            std::fprintf(stderr, "meter_sim: the line was closed (%s); check the adapter and start again\n",
                         n == 0 ? "end of file" : std::strerror(errno));
            return 1;
        }
    }
    send_rest(s);
    std::fprintf(stderr, "meter_sim: stopped by signal\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    ParsedOptions parsed = parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.options.help) {
        std::fputs(usage_text(), stdout);
        return 0;
    }
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "meter_sim: %s\n", parsed.error.c_str());
        return 2;
    }
    const Options& o = parsed.options;
    const sigset_t waiting_mask = take_over_stop_signals();

    Session s;
    s.faults = o.faults;
    s.freeze = o.freeze;
    s.store_off_by_one = o.store_off_by_one;
    s.address = o.slave;
    s.pace_baud = o.pacing ? o.baud : 0;

    std::string error = o.link.empty() ? open_device_line(s.line, o.device, o.baud) : open_pty_line(s.line, o.link);
    if (error.empty()) error = open_modbus_slave(s.slave, o.slave);
    if (error.empty() && !open_trace(s.trace, o.trace)) {
        error = "cannot open the trace file " + o.trace + ": " + std::strerror(errno);
    }
    if (!error.empty()) {
        std::fprintf(stderr, "meter_sim: %s\n", error.c_str());
        close_line(s.line);
        close_modbus_slave(s.slave);
        return 1;
    }
    s.model = start_meter(slave_registers(s.slave), o.seed, o.slave, o.baud);

    const std::string where = o.link.empty() ? o.device : o.link + " (" + s.line.pty_name + ")";
    std::fprintf(stderr, "meter_sim: slave address %d on %s, seed %u%s%s\n", o.slave, where.c_str(), o.seed,
                 o.freeze ? ", values frozen" : "", o.pacing ? "" : ", no pacing");
    std::printf("ready %s\n", (o.link.empty() ? o.device : o.link).c_str());
    std::fflush(stdout);

    int rc = serve(s, o.baud, waiting_mask);
    close_trace(s.trace);
    close_modbus_slave(s.slave);
    close_line(s.line);
    return rc;
}
