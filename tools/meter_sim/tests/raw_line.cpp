/*
 * Builds Modbus RTU frames and moves raw bytes over the meter's line for the tests. with_crc is
 * the only checksum code; crc_ok, read_all_request and write_request all build on it. The reading
 * helpers all expect a non-blocking descriptor such as open_raw_line returns. They wait with poll
 * against a steady-clock deadline, so a silent meter gives nullopt instead of a hang.
 * send_and_collect uses a write request as an end marker, since the meter answers such a write by
 * echoing it.
 */
#include "raw_line.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

Bytes with_crc(Bytes body) {
    std::uint16_t crc = 0xFFFF;
    for (std::uint8_t b : body) {
        crc ^= b;
        // Bit-by-bit CRC-16/MODBUS: shift right, and when the bit shifted out was 1, XOR with the
        // reflected polynomial 0xA001.
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    // The CRC goes on the wire low byte first.
    body.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    body.push_back(static_cast<std::uint8_t>(crc >> 8));
    return body;
}

// Recomputes the checksum over all but the last two bytes and compares whole frames; frames of two
// bytes or fewer always fail.
bool crc_ok(const Bytes& frame) { return frame.size() > 2 && with_crc(Bytes(frame.begin(), frame.end() - 2)) == frame; }

Bytes with_bad_crc(Bytes frame) {
    // Flips the lowest bit of the last byte, which is the CRC's high byte, so the body stays
    // intact.
    frame.back() ^= 0x01;
    return frame;
}

Bytes cut(Bytes frame, std::size_t length) {
    frame.resize(length);
    return frame;
}

Bytes read_all_request(int slave) { return with_crc({static_cast<std::uint8_t>(slave), 0x03, 0x00, 0x00, 0x00, 0x32}); }

// Only the low byte of reg is sent, so reg must be 0 to 255; value goes high byte first, e.g.
// 0x1234 becomes 0x12, 0x34.
Bytes write_request(int slave, int reg, int value) {
    return with_crc({static_cast<std::uint8_t>(slave), 0x06, 0x00, static_cast<std::uint8_t>(reg),
                     static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value & 0xFF)});
}

int open_raw_line(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    termios tio{};
    tcgetattr(fd, &tio);
    // Raw mode turns off echo and line editing, so frame bytes pass through unchanged.
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
    // Drops anything left over on the line so a test starts with empty buffers.
    tcflush(fd, TCIOFLUSH);
    return fd;
}

void send_bytes(int fd, const Bytes& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        } else {
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, 1000);
        }
    }
}

std::optional<Bytes> read_bytes(int fd, std::size_t count, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    Bytes got;
    while (got.size() < count) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        // A timeout or poll error gives nullopt and discards any bytes already read.
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
        std::uint8_t buf[512];
        // Never asks for more than is still missing, so bytes past count stay on the line for the
        // next read.
        ssize_t n = read(fd, buf, std::min(sizeof buf, count - got.size()));
        if (n > 0) got.insert(got.end(), buf, buf + n);
    }
    return got;
}

Bytes read_waiting(int fd) {
    Bytes got;
    std::uint8_t buf[512];
    // Relies on O_NONBLOCK: the first read that finds nothing returns an error instead of blocking
    // and ends the loop.
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) got.insert(got.end(), buf, buf + n);
    return got;
}

std::optional<Bytes> send_and_collect(int fd, const Bytes& bytes, int timeout_ms) {
    const Bytes marker = write_request(1, 1, 0);  // a write's reply echoes the request
    send_bytes(fd, bytes);
    send_bytes(fd, marker);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    Bytes got;
    // Loops until the last 8 bytes received equal the marker, so a reply that merely contains
    // those bytes earlier does not end the wait.
    while (got.size() < marker.size() || !std::equal(marker.begin(), marker.end(), got.end() - marker.size())) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
        std::uint8_t buf[512];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) got.insert(got.end(), buf, buf + n);
    }
    // Strips the marker's echo; a request that got no answer leaves an empty result.
    got.resize(got.size() - marker.size());
    return got;
}
