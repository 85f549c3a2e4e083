/*
 * Opens a listening TCP socket from a "HOST:PORT" text, reports the address actually bound, and
 * accepts clients on it. open_tcp_listener splits the text, resolves it numerically, then binds
 * and listens, and fills the TcpListener only on success. close_tcp_listener undoes that, and
 * accept_connection takes one waiting client. Both kinds of socket made here are non-blocking and
 * close-on-exec, so callers poll before accepting or reading.
 */
#include "tcp_listener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool split_host_port(const std::string& text, std::string& host, std::string& port) {
    // Splitting at the last colon lets an IPv6 host keep its own colons: "[::1]:0" gives host
    // "[::1]" and port "0". A missing or empty port is refused.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon + 1 == text.size()) return false;
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    // Brackets come off only when they wrap the whole host, so "[::1]" becomes "::1" for
    // getaddrinfo.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    return !host.empty();
}

std::string bound_address(int fd) {
    sockaddr_storage addr{};
    socklen_t length = sizeof addr;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) return {};
    char host[NI_MAXHOST];
    char port[NI_MAXSERV];
    if (getnameinfo(reinterpret_cast<sockaddr*>(&addr), length, host, sizeof host, port, sizeof port,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
        return {};
    }
    const std::string h = host;
    // Numeric IPv6 hosts contain colons, so they are bracketed again, as in "[::1]:4001", to keep
    // the result in the same HOST:PORT form the caller gave.
    return (h.find(':') != std::string::npos ? "[" + h + "]" : h) + ":" + port;
}

}  // namespace

std::string open_tcp_listener(TcpListener& listener, const std::string& host_port) {
    std::string host, port;
    if (!split_host_port(host_port, host, port)) {
        return "\"" + host_port + "\" is no HOST:PORT; write e.g. 127.0.0.1:4001 or [::1]:0";
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The numeric flags forbid any name lookup, so a name such as "localhost" fails here with
    // gai_strerror's message. Only the first result is used below.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (const int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); rc != 0) {
        return "cannot listen on " + host_port + ": " + gai_strerror(rc) + "; give a numeric address and port";
    }
    const int fd = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int on = 1;
    if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Short-circuit order: bind runs only on a valid fd, and listen only after bind succeeded. The
    // backlog is 4.
    const bool ok = fd >= 0 && bind(fd, found->ai_addr, found->ai_addrlen) == 0 && listen(fd, 4) == 0;
    freeaddrinfo(found);
    if (!ok) {
        // The message takes errno before close runs, because close could overwrite it.
        std::string error = "cannot listen on " + host_port + ": " + std::strerror(errno);
        if (fd >= 0) close(fd);
        return error + "; choose another port, or 0 for a free one";
    }
    listener.fd = fd;
    // Asking the socket rather than echoing the input reports the real port when 0 was given. This
    // is empty if the lookup fails.
    listener.where = bound_address(fd);
    return {};
}

void close_tcp_listener(TcpListener& listener) {
    if (listener.fd >= 0) close(listener.fd);
    // Resetting to a default TcpListener puts fd back to -1, so a second close does nothing.
    listener = {};
}

int accept_connection(const TcpListener& listener) {
    const int fd = accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    // Because the listener is non-blocking, -1 also means no client was waiting yet.
    if (fd < 0) return -1;
    // Replies are written whole; waiting to fill a segment would only delay them.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}
