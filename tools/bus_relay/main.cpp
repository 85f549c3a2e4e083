// bus_relay: a Modbus RTU line for tests, made of pseudo-terminals: what the master's end sends reaches the
// meter's end and the listener's end, what the meter's end sends reaches the other two, and what the listener's
// end sends reaches no one and is counted, so a test can tell that a listener kept quiet.
//
//   bus_relay --master PATH --meter PATH --listener PATH
//
// Prints "ready" once the three links are there. Lines on standard input:
//   noise HEX...   puts these bytes on the line (to the master and the listener), as interference would;
//                  prints "noise N" once they are
//   garble N       spoils the next N bytes the meter sends, as a second transmitter talking over it would;
//                  prints "garble N"
//   count          prints "listener wrote N"
// Ends on SIGTERM, SIGINT or the end of standard input, printing "listener wrote N" last.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "serial_line.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void on_stop_signal(int) { g_stop = 1; }

// What one end sent: none when it is closed for the moment (nobody has its port open).
std::vector<std::uint8_t> read_end(int fd) {
    std::vector<std::uint8_t> bytes(4096);
    const ssize_t n = read(fd, bytes.data(), bytes.size());
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
}

// Hands bytes to an end without ever waiting: an end nobody reads drops them, as a line with no one on it.
void offer(const SerialLine& end, const std::vector<std::uint8_t>& bytes) {
    if (!bytes.empty() && write(end.fd, bytes.data(), bytes.size()) < 0 && errno != EAGAIN) {
        std::fprintf(stderr, "bus_relay: cannot write to %s: %s\n", end.link.c_str(), std::strerror(errno));
    }
}

struct Bus {
    SerialLine master, meter, listener;
    long long listenerWrote = 0;
    long long garbleLeft = 0;
};

void say_count(const Bus& bus) {
    std::printf("listener wrote %lld\n", bus.listenerWrote);
    std::fflush(stdout);
}

// One line of standard input; false at its end.
bool take_command(Bus& bus, std::string& pending) {
    char chunk[512];
    const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
    if (n <= 0) return false;
    pending.append(chunk, static_cast<size_t>(n));
    for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
        std::istringstream line(pending.substr(0, end));
        pending.erase(0, end + 1);
        std::string word;
        line >> word;
        if (word == "noise") {
            std::vector<std::uint8_t> bytes;
            for (unsigned value = 0; line >> std::hex >> value;) bytes.push_back(static_cast<std::uint8_t>(value));
            offer(bus.master, bytes);
            offer(bus.listener, bytes);
            std::printf("noise %zu\n", bytes.size());
            std::fflush(stdout);
        } else if (word == "garble") {
            line >> bus.garbleLeft;
            std::printf("garble %lld\n", bus.garbleLeft);
            std::fflush(stdout);
        } else if (word == "count") {
            say_count(bus);
        } else if (!word.empty()) {
            std::fprintf(stderr, "bus_relay: %s is no command (noise, garble, count)\n", word.c_str());
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string paths[3];
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const int k = option == "--master" ? 0 : option == "--meter" ? 1 : option == "--listener" ? 2 : -1;
        if (k < 0) break;
        paths[k] = argv[i + 1];
    }
    if (paths[0].empty() || paths[1].empty() || paths[2].empty()) {
        std::fprintf(stderr, "usage: bus_relay --master PATH --meter PATH --listener PATH\n");
        return 2;
    }
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);

    Bus bus;
    SerialLine* ends[] = {&bus.master, &bus.meter, &bus.listener};
    for (int k = 0; k < 3; ++k) {
        if (const std::string error = open_pty_line(*ends[k], paths[k]); !error.empty()) {
            std::fprintf(stderr, "bus_relay: %s\n", error.c_str());
            for (SerialLine* end : ends) close_line(*end);
            return 1;
        }
    }
    std::printf("ready\n");
    std::fflush(stdout);

    std::string pending;
    bool input = true;
    while (!g_stop) {
        pollfd p[] = {{bus.master.fd, POLLIN, 0},
                      {bus.meter.fd, POLLIN, 0},
                      {bus.listener.fd, POLLIN, 0},
                      {input ? STDIN_FILENO : -1, POLLIN, 0}};
        if (poll(p, 4, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (p[0].revents & POLLIN) {
            const std::vector<std::uint8_t> bytes = read_end(bus.master.fd);
            offer(bus.meter, bytes);
            offer(bus.listener, bytes);
        }
        if (p[1].revents & POLLIN) {
            std::vector<std::uint8_t> bytes = read_end(bus.meter.fd);
            for (std::uint8_t& byte : bytes) {
                if (bus.garbleLeft <= 0) break;
                byte ^= 0x5A;
                --bus.garbleLeft;
            }
            offer(bus.master, bytes);
            offer(bus.listener, bytes);
        }
        if (p[2].revents & POLLIN) bus.listenerWrote += static_cast<long long>(read_end(bus.listener.fd).size());
        if (p[3].revents & (POLLIN | POLLHUP)) {
            input = take_command(bus, pending);
            if (!input) break;
        }
    }
    say_count(bus);
    for (SerialLine* end : ends) close_line(*end);
    return 0;
}
