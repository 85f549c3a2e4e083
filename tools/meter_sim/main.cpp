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
#include "tcp_listener.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void on_stop_signal(int) { g_stop = 1; }

// Modbus RTU ends a frame after 3.5 character times of silence; above
// 19200 bit/s the gap is fixed at 1.75 ms. A whole request for a meter here
// needs no gap (see request_is_whole).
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

void end_connection(Session& s, std::vector<std::uint8_t>& burst, const char* why) {
    std::fprintf(stderr, "meter_sim: %s\n", why);
    close(s.line.fd);
    s.line.fd = -1;
    s.outbox = {};
    s.unframed.clear();
    burst.clear();
}

void take_connection(Session& s, const TcpListener& listener, std::vector<std::uint8_t>& burst) {
    const int fd = accept_connection(listener);
    if (fd < 0) return;
    // A host that comes back after losing its connection finds it served at once.
    if (s.line.fd >= 0) end_connection(s, burst, "a new connection replaces the one before");
    s.line.fd = fd;
    s.replies_sent = 0;
    std::fprintf(stderr, "meter_sim: a host connected\n");
}

// Waits for bytes from the host, for the end of a request (as soon as it is
// whole and checked and for a meter here; otherwise a frame gap after its
// last byte; at once for Modbus TCP, whose header gives the length), for
// the next byte due out and, on TCP, for a host to connect, whichever comes
// first; replies leave at their pace while requests keep being read.
int serve(Session& s, unsigned baud, const TcpListener& listener, unsigned drop_after, const sigset_t& waiting_mask) {
    const Clock::duration gap = s.framing == Framing::mbap ? Clock::duration{0} : frame_gap(baud);
    std::vector<std::uint8_t> burst;
    Clock::time_point last_received{};
    while (!g_stop) {
        Clock::time_point now = Clock::now();
        if (s.line.fd >= 0) send_due(s, now);
        if (drop_after != 0 && s.line.fd >= 0 && s.replies_sent >= drop_after && s.outbox.pending.empty()) {
            end_connection(s, burst, "closed the connection (--drop-after)");
            continue;
        }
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
        pollfd p[2] = {{s.line.fd, POLLIN, 0}, {listener.fd, POLLIN, 0}};
        int ready = ppoll(p, 2, wake ? &timeout : nullptr, &waiting_mask);
        if (ready < 0) {
            if (errno == EINTR) continue;
            std::fprintf(stderr, "meter_sim: waiting for the line failed: %s\n", std::strerror(errno));
            return 1;
        }
        if ((p[1].revents & POLLIN) != 0) take_connection(s, listener, burst);
        if (p[0].revents == 0 || s.line.fd < 0) continue;
        std::uint8_t buf[512];
        ssize_t n = read(s.line.fd, buf, sizeof buf);
        if (n > 0) {
            burst.insert(burst.end(), buf, buf + n);
            last_received = Clock::now();
            if (burst.size() >= kMaxBurst || request_is_whole(s, burst)) {
                handle_burst(s, burst, last_received);
                burst.clear();
            }
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            if (listener.fd >= 0) {
                end_connection(s, burst, "the host closed the connection");
                continue;
            }
            std::fprintf(stderr, "meter_sim: the line was closed (%s); check the adapter and start again\n",
                         n == 0 ? "end of file" : std::strerror(errno));
            return 1;
        }
    }
    if (s.line.fd >= 0) send_rest(s);
    std::fprintf(stderr, "meter_sim: stopped by signal\n");
    return 0;
}

void close_meters(Session& s) {
    for (Meter& m : s.meters) close_modbus_slave(m.slave);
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
    s.framing = o.framing;
    s.store_off_by_one = o.store_off_by_one;
    s.pace_baud = o.pacing && o.listen.empty() ? o.baud : 0;
    // A host gone from a TCP connection must end the connection, not the meter.
    std::signal(SIGPIPE, SIG_IGN);

    TcpListener listener;
    std::string error;
    if (!o.listen.empty()) {
        error = open_tcp_listener(listener, o.listen);
    } else {
        error = o.link.empty() ? open_device_line(s.line, o.device, o.baud) : open_pty_line(s.line, o.link);
    }
    s.meters.resize(o.slaves.size());
    for (size_t k = 0; k < o.slaves.size() && error.empty(); ++k) {
        Meter& m = s.meters[k];
        m.address = o.slaves[k];
        m.silent = std::find(o.silent_slaves.begin(), o.silent_slaves.end(), m.address) != o.silent_slaves.end();
        error = open_modbus_slave(m.slave, m.address);
    }
    if (error.empty() && !open_trace(s.trace, o.trace)) {
        error = "cannot open the trace file " + o.trace + ": " + std::strerror(errno);
    }
    if (!error.empty()) {
        std::fprintf(stderr, "meter_sim: %s\n", error.c_str());
        close_line(s.line);
        close_tcp_listener(listener);
        close_meters(s);
        return 1;
    }
    for (size_t k = 0; k < s.meters.size(); ++k) {
        Meter& m = s.meters[k];
        const auto seed = static_cast<std::uint32_t>(o.seed + k);
        m.model = start_meter(slave_registers(m.slave), seed, m.address, o.baud);
        std::fprintf(stderr, "meter_sim: slave address %d, seed %u%s\n", m.address, seed, m.silent ? ", silent" : "");
    }

    std::string where = o.link.empty() ? o.device : o.link;
    if (!o.listen.empty()) where = (o.framing == Framing::rtu ? "tcp://" : "modbus-tcp://") + listener.where;
    const std::string shown = o.link.empty() ? where : where + " (" + s.line.pty_name + ")";
    std::fprintf(stderr, "meter_sim: on %s%s%s\n", shown.c_str(), o.freeze ? ", values frozen" : "",
                 s.pace_baud != 0 ? "" : ", no pacing");
    std::printf("ready %s\n", where.c_str());
    std::fflush(stdout);

    int rc = serve(s, o.baud, listener, o.drop_after, waiting_mask);
    close_trace(s.trace);
    close_meters(s);
    close_line(s.line);
    close_tcp_listener(listener);
    return rc;
}
