/*
 * Drives a server with hand-made loopback HTTP clients. Exchange makes one connection, sends a
 * request while reading whatever comes back, and splits the answer into status, head and body once
 * the server closes. HeldClients starts a thread that opens every client and reports, through a
 * mutex and condition variable, whether all connected. That thread then loops on poll: it reads
 * idle and trickling clients, records the status each was sent when the server closed it,
 * reconnects it, and once a second sends the next byte of each trickling request. The destructor
 * wakes the thread through a pipe, joins it and closes every socket.
 */
#include "tests/publish/held_clients.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// The one request a never-reading client sends whole and a trickling client sends a byte at a
// time.
constexpr const char* kScrape = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\n\r\n";

int Connected(int port, int receiveBuffer = 0) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return -1;
    // Before connecting, so that the window the server is offered is this small.
    if (receiveBuffer > 0) ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

// Milliseconds left to the deadline, never below 0, as the int that poll takes. A deadline already
// passed gives 0, so poll returns at once.
int RemainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Reads the three digits at offset 9, after "HTTP/1.x ", so "HTTP/1.1 408 ..." gives 408. A text
// not starting with HTTP/1. or shorter than 12 bytes gives 0.
int StatusOf(const std::string& answer) {
    if (!answer.starts_with("HTTP/1.") || answer.size() < 12) return 0;
    return std::atoi(answer.substr(9, 3).c_str());
}

}  // namespace

RawAnswer Exchange(int port, const std::string& request, int withinMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(withinMs);
    RawAnswer answer;
    const int socket = Connected(port);
    if (socket < 0) return answer;
    ::fcntl(socket, F_SETFL, O_NONBLOCK);
    // The socket is non-blocking from here, so send and recv give EAGAIN rather than wait past the
    // deadline.
    size_t sent = 0;
    std::string received;
    bool closed = false;
    // Sends and reads together: a server may answer before the whole request is in.
    while (!closed && RemainingMs(deadline) > 0) {
        // POLLOUT is asked for only while part of the request is unsent, so a fully sent request
        // does not wake poll on every pass.
        pollfd waiting{socket, static_cast<short>(POLLIN | (sent < request.size() ? POLLOUT : 0)), 0};
        // A timeout or poll error goes back to the loop test, which ends the loop once the
        // deadline has passed.
        if (::poll(&waiting, 1, RemainingMs(deadline)) <= 0) continue;
        if ((waiting.revents & POLLOUT) != 0) {
            const ssize_t n = ::send(socket, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<size_t>(n);
            } else if (errno != EAGAIN) {
                sent = request.size();  // a server that has answered may stop taking the rest
            }
        }
        // POLLHUP and POLLERR also lead to recv, which then returns 0 or an error and marks the
        // connection closed. An EAGAIN keeps the loop going.
        if ((waiting.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            char buffer[16384];
            const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
            if (n > 0) {
                received.append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EAGAIN) {
                closed = true;
            }
        }
    }
    ::close(socket);
    // Only a server that closed counts. An exchange cut short by the deadline returns status 0
    // with an empty head and body, even if bytes arrived.
    if (!closed) return answer;
    const size_t headEnd = received.find("\r\n\r\n");
    // With no blank line ending the head, the status is 0 and the head holds the whole reply,
    // since substr up to npos takes everything.
    answer.status = headEnd == std::string::npos ? 0 : StatusOf(received);
    answer.head = received.substr(0, headEnd);
    if (headEnd != std::string::npos) answer.body = received.substr(headEnd + 4);
    return answer;
}

// Clients are laid out idle first, then never-reading, then trickling. Only idle and trickling
// ones count toward toCut_, the number EachCutOffOnce waits for.
HeldClients::HeldClients(int port, int idle, int neverReading, int trickling) : port_(port) {
    for (const auto& [kind, count] : {std::pair{Kind::Idle, idle}, std::pair{Kind::NeverReading, neverReading},
                                      std::pair{Kind::Trickling, trickling}}) {
        for (int i = 0; i < count; ++i) clients_.emplace_back().kind = kind;
    }
    toCut_ = static_cast<size_t>(idle + trickling);
    int stop[2];
    if (::pipe2(stop, O_CLOEXEC) == 0) {
        stopRead_ = stop[0];
        stopWrite_ = stop[1];
    }
    // The thread starts last, once clients_ and the pipe are set, because Run reads both from its
    // first line.
    thread_ = std::thread(&HeldClients::Run, this);
}

HeldClients::~HeldClients() {
    const char byte = 0;
    // A byte on the pipe wakes Run's poll on its first entry and makes Run return. The join must
    // come before the sockets are closed, since the thread uses them until then.
    [[maybe_unused]] const ssize_t written = ::write(stopWrite_, &byte, 1);
    thread_.join();
    for (const Client& client : clients_) {
        if (client.socket >= 0) ::close(client.socket);
    }
    ::close(stopRead_);
    ::close(stopWrite_);
}

// Waits on changed_ under mutex_ until the condition holds or withinMs passes, and returns the
// condition's final value. A withinMs of 0 tests it just once.
template <typename Condition>
bool HeldClients::WaitFor(int withinMs, Condition condition) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(withinMs), condition);
}

bool HeldClients::AllConnected(int withinMs) {
    return WaitFor(withinMs, [this] { return connected_; });
}

bool HeldClients::EachCutOffOnce(int withinMs) {
    return WaitFor(withinMs, [this] { return cutOff_ >= toCut_; });
}

// Returns a copy taken under the lock, as the thread may still be adding to the set.
std::set<int> HeldClients::StatusesBeforeClosing() {
    const std::lock_guard lock(mutex_);
    return statuses_;
}

void HeldClients::Open(Client& client) {
    // A never-reading client asks for a 1-byte receive buffer before connecting, keeping small the
    // window the server can fill; the others take the default.
    client.socket = Connected(port_, client.kind == Kind::NeverReading ? 1 : 0);
    client.trickled = 0;
    client.received.clear();
    // Only a never-reading client sends here, all at once. Trickling ones send from Run, and idle
    // ones never send.
    if (client.socket >= 0 && client.kind == Kind::NeverReading) {
        const std::string request = kScrape;
        [[maybe_unused]] const ssize_t sent = ::send(client.socket, request.data(), request.size(), MSG_NOSIGNAL);
    }
}

void HeldClients::Run() {
    const std::string trickled = kScrape;
    // connected_ is set once, from the first Open of each client; later reconnections do not
    // change it.
    bool allConnected = true;
    for (Client& client : clients_) {
        Open(client);
        allConnected = allConnected && client.socket >= 0;
    }
    {
        const std::lock_guard lock(mutex_);
        connected_ = allConnected;
    }
    changed_.notify_all();
    // The first trickled byte goes a second after the clients are opened.
    Clock::time_point nextByte = Clock::now() + std::chrono::seconds(1);
    std::vector<pollfd> waits;
    for (;;) {
        // The poll set is rebuilt each pass because sockets change as clients reconnect. Entry 0
        // is the stop pipe, and entry c+1 belongs to clients_[c].
        waits.assign(1, {stopRead_, POLLIN, 0});
        for (const Client& client : clients_) {
            // A never-reading client is not looked at again: it only holds on.
            const bool watched = client.socket >= 0 && client.kind != Kind::NeverReading;
            // A socket of -1 keeps the slot in place while poll skips it.
            waits.push_back({watched ? client.socket : -1, POLLIN, 0});
        }
        // A poll error other than EINTR ends the thread; a timeout falls through to the
        // once-a-second work.
        if (::poll(waits.data(), waits.size(), RemainingMs(nextByte)) < 0 && errno != EINTR) return;
        if (waits[0].revents != 0) return;
        for (size_t c = 0; c < clients_.size(); ++c) {
            Client& client = clients_[c];
            if (waits[c + 1].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = ::recv(client.socket, buffer, sizeof buffer, 0);
            if (n > 0) {
                client.received.append(buffer, static_cast<size_t>(n));
                continue;
            }
            {
                // Reaching here means recv gave 0 or failed, taken as the server closing. The text
                // received so far gives the status, cutOff_ counts each client only the first
                // time, and the client connects again at once.
                const std::lock_guard lock(mutex_);
                statuses_.insert(StatusOf(client.received));
                if (!client.cutOff) ++cutOff_;
            }
            changed_.notify_all();
            client.cutOff = true;
            ::close(client.socket);
            Open(client);
        }
        // The reconnect and byte work runs only once the second is up; poll's timeout brings the
        // loop back in time for it.
        if (Clock::now() < nextByte) continue;
        // Adding a second to the last due time, not to now, keeps the bytes on a steady one-second
        // beat even when a pass runs late.
        nextByte += std::chrono::seconds(1);
        for (Client& client : clients_) {
            // One that could not connect (the server has gone) tries again each second.
            if (client.socket < 0 && client.kind != Kind::NeverReading) Open(client);
            // A trickling client sends one byte a second until its whole request is out, then
            // waits. After a reconnect, Open has reset trickled, so the request starts again from
            // its first byte.
            if (client.socket < 0 || client.kind != Kind::Trickling || client.trickled == trickled.size()) continue;
            if (::send(client.socket, trickled.data() + client.trickled, 1, MSG_NOSIGNAL) == 1) ++client.trickled;
        }
    }
}
