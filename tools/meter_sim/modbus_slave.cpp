#include "modbus_slave.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// All bytes of a request are in the socket before libmodbus reads, so it
// only waits this long when the request is incomplete.
constexpr std::uint32_t kByteTimeoutUs = 2000;

std::vector<std::uint8_t> drain(int fd) {
    std::vector<std::uint8_t> bytes;
    std::uint8_t buf[512];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            bytes.insert(bytes.end(), buf, buf + n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return bytes;
        }
    }
}

}  // namespace

std::string open_modbus_slave(ModbusSlave& slave, int address) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        return std::string("cannot create a socket pair: ") + std::strerror(errno);
    }
    // Both ends non-blocking: we only ever read what is already there.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    slave.feed_fd = fds[1];

    // The device name is never opened: libmodbus talks to the socket instead.
    slave.ctx = modbus_new_rtu("/dev/null", 9600, 'N', 8, 1);
    slave.map = modbus_mapping_new(0, 0, kRegisterCount, 0);
    if (!slave.ctx || !slave.map) {
        close(fds[0]);
        close_modbus_slave(slave);
        return "libmodbus could not set up a slave context (out of memory?)";
    }
    modbus_set_socket(slave.ctx, fds[0]);
    modbus_set_byte_timeout(slave.ctx, 0, kByteTimeoutUs);
    modbus_set_slave(slave.ctx, address);
    return {};
}

void close_modbus_slave(ModbusSlave& slave) {
    if (slave.ctx) {
        close(modbus_get_socket(slave.ctx));
        modbus_free(slave.ctx);
    }
    if (slave.map) modbus_mapping_free(slave.map);
    if (slave.feed_fd >= 0) close(slave.feed_fd);
    slave = {};
}

Registers slave_registers(ModbusSlave& slave) { return Registers(slave.map->tab_registers, kRegisterCount); }

Received receive_request(ModbusSlave& slave, std::span<const std::uint8_t> bytes) {
    Received got;
    if (write(slave.feed_fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        got.consumed = bytes.size();
        got.error = std::string("could not hand the request to libmodbus: ") + std::strerror(errno);
        return got;
    }

    std::uint8_t req[MODBUS_RTU_MAX_ADU_LENGTH];
    int rc = modbus_receive(slave.ctx, req);
    int saved_errno = errno;

    // Whatever libmodbus left unread goes back to the caller, which looks
    // at it afresh (it may be a text command or the next request).
    int modbus_fd = modbus_get_socket(slave.ctx);
    int left = 0;
    ioctl(modbus_fd, FIONREAD, &left);
    drain(modbus_fd);
    got.consumed = bytes.size() - static_cast<std::size_t>(left);

    if (rc > 0) {
        got.request.assign(req, req + rc);
    } else {
        got.error = modbus_strerror(saved_errno);
    }
    return got;
}

std::vector<std::uint8_t> reply_to(ModbusSlave& slave, const std::vector<std::uint8_t>& request, bool exception) {
    const int length = static_cast<int>(request.size());
    if (exception) {
        modbus_reply_exception(slave.ctx, request.data(), MODBUS_EXCEPTION_SLAVE_OR_SERVER_FAILURE);
    } else {
        modbus_reply(slave.ctx, request.data(), length, slave.map);
    }
    return drain(slave.feed_fd);
}

bool set_slave_address(ModbusSlave& slave, int address) { return modbus_set_slave(slave.ctx, address) == 0; }
