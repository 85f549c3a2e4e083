#include "app/reader/http_server.h"

#include <fcntl.h>
#include <httplib.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "control/http_head.h"
#include "link/number_texts.h"

// Why the connections are not left to cpp-httplib's own listen(): its accept
// loop gives each connection to a pool worker that reads the head with a
// timeout per read and no deadline for the whole, so one idle or trickling
// client holds a worker, and a few hundred hold them all while the queue
// behind them grows without a bound. Here cpp-httplib keeps what it is good
// at, reading a request and writing its answer, on bytes gathered under
// deadlines.

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kWorkers = 2;
// After the answer, what the client still sends is read and dropped for this
// long: closing on unread bytes would reset the connection and could take
// the answer with it (a 431 to a client still sending its megabyte).
constexpr int kDrainMs = 1000;

constexpr int kAcceptRestMs = 100;

constexpr int kSendFlags = MSG_NOSIGNAL | MSG_DONTWAIT;

// An answer made here, before cpp-httplib sees the request.
std::string PlainAnswer(std::string_view status, std::string_view text) {
    return "HTTP/1.1 " + std::string(status) + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
           DecimalText(static_cast<long long>(text.size())) + "\r\nConnection: close\r\n\r\n" + std::string(text);
}

// What cpp-httplib reads a request from and writes its answer to: the bytes
// the connection thread gathered, and a string. No socket is touched, so no
// worker ever waits for a client.
class GatheredRequest final : public httplib::Stream {
public:
    explicit GatheredRequest(std::string request) : request_(std::move(request)) {}
    std::string TakeAnswer() { return std::move(answer_); }

    bool is_readable() const override { return read_ < request_.size(); }
    bool is_writable() const override { return true; }
    ssize_t read(char* to, size_t size) override {
        size = std::min(size, request_.size() - read_);
        std::memcpy(to, request_.data() + read_, size);
        read_ += size;
        return static_cast<ssize_t>(size);
    }
    ssize_t write(const char* from, size_t size) override {
        answer_.append(from, size);
        return static_cast<ssize_t>(size);
    }
    // The pages do not ask who is calling.
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip.clear();
        port = 0;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip.clear();
        port = 0;
    }
    socket_t socket() const override { return INVALID_SOCKET; }

private:
    std::string request_;
    size_t read_ = 0;
    std::string answer_;
};

// cpp-httplib's request handling, with the routes looked up before its own
// routing so that a known path with another method is 405, not 404.
class Answering final : public httplib::Server {
public:
    explicit Answering(std::vector<HttpRoute> routes) : routes_(std::move(routes)) {
        set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
            Route(request, response);
            return HandlerResponse::Handled;
        });
    }

    // The whole answer to one request, for a connection that closes after it.
    std::string AnswerTo(std::string request) {
        GatheredRequest exchange(std::move(request));
        bool closed = false;
        // Answers go as they are: gzip made a scrape of two meters' page (3 kB)
        // cost 870 us of CPU instead of 70 (bench/scrape/run.sh), to save a few
        // kB on a local network.
        process_request(exchange, true, closed,
                        [](httplib::Request& parsed) { parsed.headers.erase("Accept-Encoding"); });
        return exchange.TakeAnswer();
    }

private:
    void Route(const httplib::Request& request, httplib::Response& response) const {
        const auto route =
            std::find_if(routes_.begin(), routes_.end(), [&](const HttpRoute& r) { return r.path == request.path; });
        if (route == routes_.end()) {
            std::string paths;
            for (const HttpRoute& r : routes_) paths += " " + r.path;
            response.status = 404;
            response.set_content("Nothing here. The pages:" + paths + "\n", "text/plain; charset=utf-8");
        } else if (request.method != "GET" && request.method != "HEAD") {
            response.status = 405;
            response.set_header("Allow", "GET, HEAD");
            response.set_content("Only GET and HEAD are answered here.\n", "text/plain; charset=utf-8");
        } else {
            const HttpPage page = route->page();
            response.set_content(page.body, page.contentType);
        }
    }

    const std::vector<HttpRoute> routes_;
};

enum class Stage {
    Head,       // gathering the request head
    Answering,  // with a worker
    Sending,    // the answer going out
    Draining,   // answered; dropping what the client still sends until it closes
};

struct Connection {
    Stage stage = Stage::Head;
    Clock::time_point deadline;
    std::string bytes;  // the request so far, then the answer
    size_t sent = 0;
};

int MillisecondsUntil(Clock::time_point when, Clock::time_point now) {
    if (when <= now) return 0;
    // Rounded up: woken a little late rather than early, once, not again and again.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(when - now).count());
}

}  // namespace

struct HttpServer::Parts {
    Parts(int listening, int wakeIn, int wakeOut, std::vector<HttpRoute> routes)
        : listener(listening), wakeRead(wakeIn), wakeWrite(wakeOut), answering(std::move(routes)) {}

    void Serve();
    void Accept(Clock::time_point now);
    void Advance(int socket, Clock::time_point now);
    void Gather(int socket, Connection& connection, Clock::time_point now);
    void Send(int socket, Connection& connection, Clock::time_point now);
    void Answer(int socket, Connection& connection, std::string answer, Clock::time_point now);
    void Finish(int socket, Connection& connection, Clock::time_point now);
    void Close(int socket);
    void Wake() const {
        const char byte = 0;
        // A full pipe already holds a wake.
        [[maybe_unused]] const ssize_t written = ::write(wakeWrite, &byte, 1);
    }

    const int listener, wakeRead, wakeWrite;
    Answering answering;
    httplib::ThreadPool workers{kWorkers};

    std::mutex mutex;  // guards what follows, between the workers and the connection thread
    std::vector<std::pair<int, std::string>> answered;
    bool stopping = false;

    // The connection thread's own.
    std::map<int, Connection> connections;
    // Out of file descriptors, a waiting connection would wake every poll at
    // once: the listener rests until one is freed, or a moment at most.
    Clock::time_point acceptResumes;
    std::thread thread;
};

std::unique_ptr<HttpServer> HttpServer::Start(const ListenAddress& address, std::vector<HttpRoute> routes,
                                              std::string& reason) {
    const std::string port = DecimalText(address.port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (const int rc = ::getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found); rc != 0) {
        reason = ::gai_strerror(rc);
        return nullptr;
    }
    const int listener =
        ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, found->ai_protocol);
    if (listener < 0) {
        reason = std::strerror(errno);
        ::freeaddrinfo(found);
        return nullptr;
    }
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // A full backlog would leave a scrape's connection waiting for the kernel
    // to try again (a second or more) while many clients arrive at once.
    const bool bound = ::bind(listener, found->ai_addr, found->ai_addrlen) == 0 && ::listen(listener, SOMAXCONN) == 0;
    const int error = errno;
    ::freeaddrinfo(found);
    int wake[2];
    if (!bound || ::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        reason = std::strerror(bound ? errno : error);
        ::close(listener);
        return nullptr;
    }
    auto parts = std::make_unique<Parts>(listener, wake[0], wake[1], std::move(routes));
    parts->thread = std::thread(&Parts::Serve, parts.get());
    return std::unique_ptr<HttpServer>(new HttpServer(std::move(parts)));
}

HttpServer::HttpServer(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

HttpServer::~HttpServer() {
    {
        const std::lock_guard lock(parts_->mutex);
        parts_->stopping = true;
    }
    parts_->Wake();
    parts_->thread.join();
    // The workers only turn bytes into bytes: what they still hold ends at once.
    parts_->workers.shutdown();
    for (int fd : {parts_->listener, parts_->wakeRead, parts_->wakeWrite}) ::close(fd);
}

void HttpServer::Parts::Serve() {
    std::vector<pollfd> waits;
    for (;;) {
        waits.clear();
        waits.push_back({wakeRead, POLLIN, 0});
        const bool accepting = Clock::now() >= acceptResumes;
        waits.push_back({accepting ? listener : -1, POLLIN, 0});
        Clock::time_point soonest = accepting ? Clock::time_point::max() : acceptResumes;
        for (const auto& [socket, connection] : connections) {
            if (connection.stage == Stage::Answering) continue;
            waits.push_back({socket, static_cast<short>(connection.stage == Stage::Sending ? POLLOUT : POLLIN), 0});
            soonest = std::min(soonest, connection.deadline);
        }
        const int timeout = soonest == Clock::time_point::max() ? -1 : MillisecondsUntil(soonest, Clock::now());
        if (::poll(waits.data(), waits.size(), timeout) < 0 && errno != EINTR) break;
        const Clock::time_point now = Clock::now();

        if (waits[0].revents != 0) {
            char drained[64];
            while (::read(wakeRead, drained, sizeof drained) > 0) {
            }
            std::vector<std::pair<int, std::string>> ready;
            {
                const std::lock_guard lock(mutex);
                if (stopping) break;
                ready.swap(answered);
            }
            for (auto& [socket, answer] : ready) Answer(socket, connections.at(socket), std::move(answer), now);
        }
        if (waits[1].revents != 0) Accept(now);
        // Sockets accepted just now are not in `waits`, and none of those in
        // it is closed before its own turn: each fd below is still the one polled.
        for (size_t w = 2; w < waits.size(); ++w) {
            if (waits[w].revents != 0) Advance(waits[w].fd, now);
        }
        std::vector<int> late;
        for (const auto& [socket, connection] : connections) {
            if (connection.stage != Stage::Answering && connection.deadline <= now) late.push_back(socket);
        }
        for (int socket : late) {
            Connection& connection = connections.at(socket);
            if (connection.stage == Stage::Head) {
                Answer(socket, connection, PlainAnswer("408 Request Timeout", "The request took too long.\n"), now);
            } else {
                Close(socket);
            }
        }
    }
    for (const auto& entry : connections) ::close(entry.first);
    connections.clear();
}

void HttpServer::Parts::Accept(Clock::time_point now) {
    for (;;) {
        const int socket = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (socket < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                acceptResumes = now + std::chrono::milliseconds(kAcceptRestMs);
            }
            return;
        }
        if (connections.size() >= kMostConnections) {
            const std::string refusal = PlainAnswer("503 Service Unavailable", "Too many connections; try again.\n");
            [[maybe_unused]] const ssize_t sent = ::send(socket, refusal.data(), refusal.size(), kSendFlags);
            ::close(socket);
            continue;
        }
        connections[socket].deadline = now + std::chrono::milliseconds(kHeadMs);
    }
}

void HttpServer::Parts::Advance(int socket, Clock::time_point now) {
    Connection& connection = connections.at(socket);
    switch (connection.stage) {
        case Stage::Head:
            Gather(socket, connection, now);
            break;
        case Stage::Sending:
            Send(socket, connection, now);
            break;
        case Stage::Draining: {
            char dropped[4096];
            const ssize_t got = ::recv(socket, dropped, sizeof dropped, MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) Close(socket);
            break;
        }
        case Stage::Answering:
            break;
    }
}

void HttpServer::Parts::Gather(int socket, Connection& connection, Clock::time_point now) {
    const size_t before = connection.bytes.size();
    connection.bytes.resize(kHeadBytes);
    const ssize_t got = ::recv(socket, connection.bytes.data() + before, kHeadBytes - before, MSG_DONTWAIT);
    connection.bytes.resize(before + static_cast<size_t>(std::max<ssize_t>(got, 0)));
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
        Close(socket);
        return;
    }
    switch (HeadStateOf(connection.bytes, before, kHeadBytes)) {
        case HeadState::Incomplete:
            break;
        case HeadState::Complete:
            connection.stage = Stage::Answering;
            workers.enqueue([this, socket, request = std::move(connection.bytes)]() mutable {
                std::string answer = answering.AnswerTo(std::move(request));
                {
                    const std::lock_guard lock(mutex);
                    answered.emplace_back(socket, std::move(answer));
                }
                Wake();
            });
            connection.bytes.clear();
            break;
        case HeadState::BareLineFeed:
            Answer(socket, connection, PlainAnswer("400 Bad Request", "Lines of a request end in CR LF.\n"), now);
            break;
        case HeadState::TooLarge:
            Answer(socket, connection,
                   PlainAnswer("431 Request Header Fields Too Large",
                               "The request head is longer than " + DecimalText(static_cast<long long>(kHeadBytes)) +
                                   " bytes.\n"),
                   now);
            break;
    }
}

void HttpServer::Parts::Answer(int socket, Connection& connection, std::string answer, Clock::time_point now) {
    connection.stage = Stage::Sending;
    connection.bytes = std::move(answer);
    connection.sent = 0;
    connection.deadline = now + std::chrono::milliseconds(kSendMs);
    // Most answers fit the socket's buffer: sent now, without waiting for a poll.
    Send(socket, connection, now);
}

void HttpServer::Parts::Send(int socket, Connection& connection, Clock::time_point now) {
    const ssize_t sent = ::send(socket, connection.bytes.data() + connection.sent,
                                connection.bytes.size() - connection.sent, kSendFlags);
    if (sent < 0 && errno != EAGAIN && errno != EINTR) {
        Close(socket);
        return;
    }
    connection.sent += static_cast<size_t>(std::max<ssize_t>(sent, 0));
    if (connection.sent == connection.bytes.size()) Finish(socket, connection, now);
}

void HttpServer::Parts::Finish(int socket, Connection& connection, Clock::time_point now) {
    ::shutdown(socket, SHUT_WR);
    char dropped[4096];
    const ssize_t got = ::recv(socket, dropped, sizeof dropped, MSG_DONTWAIT);
    if (got > 0) {
        connection.stage = Stage::Draining;
        connection.bytes = std::string();
        connection.deadline = now + std::chrono::milliseconds(kDrainMs);
    } else {
        Close(socket);
    }
}

void HttpServer::Parts::Close(int socket) {
    ::close(socket);
    connections.erase(socket);
    acceptResumes = {};
}
