/*
 * Opens the meter's end of the line: either a pseudo-terminal whose slave side is reached through
 * a symbolic link, or a serial device. Both are set to raw, no-parity, one-stop-bit mode. Writes
 * wait at most a second while the other end takes nothing. close_line undoes whatever an open had
 * done so far, so every error path in the opens calls it.
 */
#include "serial_line.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A host that stops reading must not hang the meter forever.
constexpr int kWriteTimeoutMs = 1000;

speed_t speed_for(unsigned baud) {
    switch (baud) {
        case 1200:
            return B1200;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        // Any rate not listed above, 9600 included, gives B9600.
        default:
            return B9600;
    }
}

bool make_raw(int fd, unsigned baud) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return false;
    cfmakeraw(&tio);
    // CLOCAL ignores the modem control lines and CREAD enables the receiver; clearing CSTOPB,
    // PARENB and CRTSCTS gives one stop bit, no parity and no hardware flow control.
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    cfsetspeed(&tio, speed_for(baud));
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

std::string system_error(const std::string& what) { return what + ": " + std::strerror(errno); }

bool write_some(int fd, const std::uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A write that returns 0 or fails with EAGAIN waits for the descriptor to take bytes. A
        // poll that times out or fails gives false, and the rest stays unwritten.
        if (n < 0 && errno != EAGAIN) return false;
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, kWriteTimeoutMs) <= 0) return false;
    }
    return true;
}

}  // namespace

std::string open_pty_line(SerialLine& line, const std::string& link_path) {
    struct stat st {};
    if (lstat(link_path.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            return link_path + " exists and is not a symbolic link; choose another --link path or remove it";
        }
        // A link left behind by a meter that was killed: take its place.
        unlink(link_path.c_str());
    }

    int fd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || grantpt(fd) != 0 || unlockpt(fd) != 0) {
        if (fd >= 0) close(fd);
        return system_error("cannot create a pseudo-terminal");
    }
    line.fd = fd;
    line.pty_name = ptsname(fd);

    // While no one has the slave side open, reading the master fails with
    // EIO; holding it ourselves lets the host open and close the port freely.
    line.held_fd = open(line.pty_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The held side is set raw at a fixed 9600, whatever --baud says.
    if (line.held_fd < 0 || !make_raw(line.held_fd, 9600)) {
        std::string error = system_error("cannot set up " + line.pty_name);
        close_line(line);
        return error;
    }
    if (symlink(line.pty_name.c_str(), link_path.c_str()) != 0) {
        std::string error =
            system_error("cannot create the link " + link_path) + "; check that its directory exists and is writable";
        close_line(line);
        return error;
    }
    line.link = link_path;
    return {};
}

std::string open_device_line(SerialLine& line, const std::string& device, unsigned baud) {
    line.fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (line.fd < 0) {
        return system_error("cannot open " + device) + "; check the name and that you may use it (group dialout)";
    }
    if (!make_raw(line.fd, baud)) {
        std::string error = system_error("cannot set " + device + " to raw mode at " + std::to_string(baud) + " bit/s");
        close_line(line);
        return error;
    }
    return {};
}

void close_line(SerialLine& line) {
    if (!line.link.empty()) {
        // Only remove the link if it is still ours.
        char target[PATH_MAX];
        ssize_t n = readlink(line.link.c_str(), target, sizeof target - 1);
        // readlink does not end the text with a zero, hence the explicit length n. A link that now
        // points elsewhere is left in place.
        if (n >= 0 && std::string(target, static_cast<size_t>(n)) == line.pty_name) unlink(line.link.c_str());
    }
    if (line.held_fd >= 0) close(line.held_fd);
    if (line.fd >= 0) close(line.fd);
    // Resetting to the defaults means a second close finds nothing to close.
    line = {};
}

bool write_to_line(const SerialLine& line, std::span<const std::uint8_t> bytes) {
    return write_some(line.fd, bytes.data(), bytes.size());
}
