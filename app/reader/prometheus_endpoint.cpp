#include "app/reader/prometheus_endpoint.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "control/publish_prometheus.h"
#include "messages/messages.h"
#include "link/number_texts.h"

namespace {

constexpr int kRequestMs = 2000;        // a client that sends no whole request in this time is dropped
constexpr size_t kRequestLimit = 8192;  // a scrape's request is a few hundred bytes

void SendAll(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) return;
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
}

std::string Response(std::string_view status, std::string_view type, std::string_view body) {
    return "HTTP/1.1 " + std::string(status) + "\r\nContent-Type: " + std::string(type) +
           "\r\nContent-Length: " + DecimalText(static_cast<long long>(body.size())) + "\r\nConnection: close\r\n\r\n" +
           std::string(body);
}

}  // namespace

std::unique_ptr<PrometheusEndpoint> PrometheusEndpoint::Start(const ListenAddress& address, std::string& problem) {
    const std::string port = DecimalText(address.port);
    auto fail = [&](const std::string& reason) {
        problem = Say(Message::PrometheusCannotListen, {{"host", address.host}, {"port", port}, {"reason", reason}});
        return nullptr;
    };
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (const int rc = ::getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found); rc != 0) {
        return fail(::gai_strerror(rc));
    }
    const int listener = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    if (listener < 0) {
        ::freeaddrinfo(found);
        return fail(std::strerror(errno));
    }
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const bool bound = ::bind(listener, found->ai_addr, found->ai_addrlen) == 0 && ::listen(listener, 16) == 0;
    const int error = errno;
    ::freeaddrinfo(found);
    int stop[2];
    if (!bound || ::pipe2(stop, O_CLOEXEC) != 0) {
        ::close(listener);
        return fail(std::strerror(bound ? errno : error));
    }
    std::unique_ptr<PrometheusEndpoint> endpoint(new PrometheusEndpoint(listener, stop[0], stop[1]));
    endpoint->page_ = MetricsText({});
    endpoint->thread_ = std::thread(&PrometheusEndpoint::Serve, endpoint.get());
    return endpoint;
}

PrometheusEndpoint::PrometheusEndpoint(int listener, int stopRead, int stopWrite)
    : listener_(listener), stopRead_(stopRead), stopWrite_(stopWrite) {}

PrometheusEndpoint::~PrometheusEndpoint() {
    const char stop = 0;
    [[maybe_unused]] const ssize_t written = ::write(stopWrite_, &stop, 1);
    if (thread_.joinable()) thread_.join();
    for (int fd : {listener_, stopRead_, stopWrite_}) ::close(fd);
}

void PrometheusEndpoint::Update(std::string page) {
    const std::lock_guard lock(mutex_);
    page_ = std::move(page);
}

void PrometheusEndpoint::Serve() {
    for (;;) {
        pollfd waiting[2] = {{listener_, POLLIN, 0}, {stopRead_, POLLIN, 0}};
        if (::poll(waiting, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (waiting[1].revents != 0) return;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        Answer(connection);
        ::close(connection);
    }
}

void PrometheusEndpoint::Answer(int connection) {
    std::string request;
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < kRequestLimit) {
        pollfd readable{connection, POLLIN, 0};
        if (::poll(&readable, 1, kRequestMs) <= 0) return;
        char buffer[1024];
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) return;
        request.append(buffer, static_cast<size_t>(got));
    }
    const std::string_view line = std::string_view(request).substr(0, request.find("\r\n"));
    if (!line.starts_with("GET ") && !line.starts_with("HEAD ")) {
        SendAll(connection, Response("405 Method Not Allowed", "text/plain", "GET /metrics only\n"));
        return;
    }
    const size_t pathStart = line.find(' ') + 1;
    const std::string_view path = line.substr(pathStart, line.find(' ', pathStart) - pathStart);
    if (path != "/metrics" && !path.starts_with("/metrics?")) {
        SendAll(connection, Response("404 Not Found", "text/plain", "the metrics are at /metrics\n"));
        return;
    }
    std::string page;
    {
        const std::lock_guard lock(mutex_);
        page = page_;
    }
    std::string response = Response("200 OK", kMetricsContentType, page);
    if (line.starts_with("HEAD ")) response.resize(response.size() - page.size());
    SendAll(connection, response);
}
