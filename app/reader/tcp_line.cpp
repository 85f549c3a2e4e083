#include "app/reader/tcp_line.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <chrono>
#include <thread>

#include "messages/messages.h"
#include "link/modbus_tcp_frames.h"
#include "link/number_texts.h"

namespace {

// A host that says nothing at all (a wrong address on the local network)
// is given up on after this long, rather than the system's minutes.
constexpr int kConnectTimeoutMs = 3000;
// The most taken from the connection in one call: some forty read replies.
// A peer that sends without pause is read a bounded amount at a time, so
// that the exchange's deadline and a stop are seen and memory stays flat.
constexpr size_t kMostPerCall = 4096;

#ifdef _WIN32
using Socket = SOCKET;
constexpr Socket kNoSocket = INVALID_SOCKET;
constexpr int kSendFlags = 0;

void CloseSocket(Socket s) { closesocket(s); }
std::string LastSocketError() { return "Windows Sockets error " + DecimalText(WSAGetLastError()); }
bool WouldBlock() { return WSAGetLastError() == WSAEWOULDBLOCK; }
bool Interrupted() { return false; }
void MakeNonBlocking(Socket s) {
    u_long on = 1;
    ioctlsocket(s, FIONBIO, &on);
}
// The narrow text whether or not the program is built for wide Win32 calls.
std::string ResolverError(int code) { return gai_strerrorA(code); }
bool StartSockets() {
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}
#else
using Socket = int;
constexpr Socket kNoSocket = -1;
// A connection closed by the other end is a lost line, not a signal that ends the program.
constexpr int kSendFlags = MSG_NOSIGNAL;

void CloseSocket(Socket s) { close(s); }
std::string LastSocketError() { return std::strerror(errno); }
bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINPROGRESS; }
bool Interrupted() { return errno == EINTR; }
void MakeNonBlocking(Socket s) { fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK); }
std::string ResolverError(int code) { return gai_strerror(code); }
bool StartSockets() { return true; }
#endif

// Waits at most timeoutMs for the socket to become readable (or writable).
// Windows tells of a connection refused among the exceptions, not as writable.
bool WaitFor(Socket s, bool writing, int timeoutMs) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    fd_set failed;
    FD_ZERO(&failed);
    FD_SET(s, &failed);
    timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    const int ready = select(static_cast<int>(s) + 1, writing ? nullptr : &set, writing ? &set : nullptr,
                             writing ? &failed : nullptr, &limit);
    return ready > 0;
}

// Connects to one of the host's addresses; the reason of the last failure otherwise.
Socket ConnectTo(const addrinfo* candidates, std::string& reason) {
    for (const addrinfo* a = candidates; a != nullptr; a = a->ai_next) {
        const Socket s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (s == kNoSocket) {
            reason = LastSocketError();
            continue;
        }
        MakeNonBlocking(s);
        if (connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) != 0 && !WouldBlock()) {
            reason = LastSocketError();
            CloseSocket(s);
            continue;
        }
        if (!WaitFor(s, true, kConnectTimeoutMs)) {
            reason = Say(Message::ConnectTimedOut, {{"ms", DecimalText(kConnectTimeoutMs)}});
            CloseSocket(s);
            continue;
        }
        int error = 0;
        socklen_t length = sizeof error;
        getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
        if (error != 0) {
#ifdef _WIN32
            reason = "Windows Sockets error " + DecimalText(error);
#else
            reason = std::strerror(error);
#endif
            CloseSocket(s);
            continue;
        }
        // Requests are written whole; holding one back to fill a segment only delays it.
        const int on = 1;
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
        return s;
    }
    return kNoSocket;
}

class TcpLine final : public SerialLine {
public:
    TcpLine(Socket socket, NetworkFraming framing) : socket_(socket), framing_(framing) {}
    ~TcpLine() override { CloseSocket(socket_); }
    TcpLine(const TcpLine&) = delete;
    TcpLine& operator=(const TcpLine&) = delete;

    bool Send(std::span<const std::uint8_t> bytes) override {
        if (closed_) return false;
        Bytes frame(bytes.begin(), bytes.end());
        if (framing_ == NetworkFraming::ModbusTcp) frame = MbapRequestOf(frame, ++transaction_);
        size_t sent = 0;
        while (sent < frame.size()) {
            const auto n = send(socket_, reinterpret_cast<const char*>(frame.data() + sent),
                                static_cast<int>(frame.size() - sent), kSendFlags);
            if (n > 0) {
                sent += static_cast<size_t>(n);
            } else if (n < 0 && Interrupted()) {
                continue;
            } else if (n < 0 && WouldBlock()) {
                if (!WaitFor(socket_, true, kConnectTimeoutMs)) return false;
            } else {
                return false;
            }
        }
        return true;
    }

    bool Receive(std::vector<std::uint8_t>& into, int timeoutMs) override {
        if (timeoutMs > 0 && !WaitFor(socket_, false, timeoutMs)) return true;
        return TakeWaiting(into);
    }

    void Discard() override {
        // Modbus TCP needs no reading here: a late reply carries an earlier
        // transaction and is dropped when it comes, and the bytes held keep
        // the stream's frame boundaries. That saves a system call a reading.
        if (framing_ == NetworkFraming::ModbusTcp) return;
        Bytes dropped;
        TakeWaiting(dropped);
    }

    void Rest(std::chrono::microseconds duration) override { std::this_thread::sleep_for(duration); }

    std::chrono::microseconds Now() const override { return SteadyClockNow(); }

private:
    // Hands out what has arrived, at most kMostPerCall bytes, without
    // waiting; false when the connection has closed and nothing more came
    // before it closed.
    bool TakeWaiting(std::vector<std::uint8_t>& into) {
        const size_t before = into.size();
        char buffer[1024];
        Bytes& raw = framing_ == NetworkFraming::ModbusTcp ? unframed_ : into;
        for (size_t taken = 0; !closed_ && taken < kMostPerCall;) {
            const auto n = recv(socket_, buffer, sizeof buffer, 0);
            if (n > 0) {
                raw.insert(raw.end(), buffer, buffer + n);
                taken += static_cast<size_t>(n);
                // Less than asked for is all there was: asking again only to
                // hear so costs a system call a reading. A close that follows
                // is seen at the next call.
                if (static_cast<size_t>(n) < sizeof buffer) break;
            } else if (n < 0 && Interrupted()) {
                continue;
            } else if (n < 0 && WouldBlock()) {
                break;
            } else {
                closed_ = true;  // by the other end, or broken
            }
        }
        if (framing_ == NetworkFraming::ModbusTcp) TakeRtuReplies(unframed_, transaction_, into);
        // A reply that came just before the connection closed is still an answer.
        return !closed_ || into.size() > before;
    }

    Socket socket_;
    NetworkFraming framing_;
    std::uint16_t transaction_ = 0;  // of the last request sent
    Bytes unframed_;                 // Modbus TCP bytes not yet taken as whole frames
    bool closed_ = false;            // the other end has closed the connection
};

}  // namespace

std::unique_ptr<SerialLine> OpenTcpLine(const PortAddress& address, std::string& problem) {
    const std::string port = DecimalText(address.port);
    if (!StartSockets()) {
        problem =
            Say(Message::HostDidNotConnect, {{"host", address.host}, {"port", port}, {"reason", LastSocketError()}});
        return nullptr;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (const int rc = getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found); rc != 0) {
        problem = Say(Message::HostNotFound, {{"host", address.host}, {"reason", ResolverError(rc)}});
        return nullptr;
    }
    std::string reason;
    const Socket s = ConnectTo(found, reason);
    freeaddrinfo(found);
    if (s == kNoSocket) {
        problem = Say(Message::HostDidNotConnect, {{"host", address.host}, {"port", port}, {"reason", reason}});
        return nullptr;
    }
    return std::make_unique<TcpLine>(s, address.framing);
}

std::unique_ptr<SerialLine> OpenTcpLine(const std::string& port, std::string& problem) {
    const std::optional<PortAddress> address = ParsePortAddress(port, problem);
    return address ? OpenTcpLine(*address, problem) : nullptr;
}
