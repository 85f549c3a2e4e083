/*
 * Runs a scripted MQTT peer on a loopback port in a background thread, serving one client at a
 * time. Serve polls the listener or the current client every 5 ms, buffers what arrives and lets
 * TakePackets answer each whole packet. Serve itself sends the repeated CONNACKs on a timer once a
 * CONNECT was answered. The counters and publishes_ are shared with test code under mutex_, and
 * each change is signalled on changed_ so WaitFor can re-check.
 */
#include "tests/publish/repeating_broker.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

namespace {

// MQTT 3.1.1 control packet types, the high nibble of the first byte.
constexpr int kConnect = 1, kPublish = 3, kSubscribe = 8, kPingreq = 12, kDisconnect = 14;

const std::string kConnack("\x20\x02\x00\x00", 4);  // CONNACK, remaining length 2, no session, accepted
const std::string kPingresp("\xD0\x00", 2);

// Loops because send may take only part of the buffer. MSG_NOSIGNAL makes a write to a closed peer
// return an error instead of raising SIGPIPE in the test process; any error or zero return gives
// false.
bool SendAll(int socket, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// The remaining length (1-4 bytes of 7 bits, low first) after the first byte:
// its value and the header's size, or a size of 0 while it is incomplete.
std::pair<size_t, size_t> RemainingLength(const std::string& bytes) {
    size_t value = 0;
    // For bytes 0x30 0x05 the first length byte has no continuation bit: value 5, header 2. With
    // 0xC1 then 0x01, 0x41 is taken and the loop goes on, and 1 shifted by 7 adds 128: value 193,
    // header 3.
    for (size_t i = 1; i < bytes.size() && i <= 4; ++i) {
        const auto byte = static_cast<uint8_t>(bytes[i]);
        value |= static_cast<size_t>(byte & 0x7F) << (7 * (i - 1));
        if ((byte & 0x80) == 0) return {value, i + 1};
    }
    return {0, 0};
}

size_t Get2(const std::string& bytes, size_t at) {
    return static_cast<size_t>(static_cast<uint8_t>(bytes[at])) << 8 | static_cast<uint8_t>(bytes[at + 1]);
}

}  // namespace

RepeatingBroker::RepeatingBroker(int repeats, int everyMs) : repeats_(repeats), everyMs_(everyMs) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) == 0 && ::listen(listener_, 4) == 0 &&
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port_ = ntohs(address.sin_port);
    }
    thread_ = std::thread([this] { Serve(); });
}

RepeatingBroker::~RepeatingBroker() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

int RepeatingBroker::ConnacksSent() {
    const std::lock_guard lock(mutex_);
    return connacks_;
}

std::vector<ReceivedPublish> RepeatingBroker::Publishes() {
    const std::lock_guard lock(mutex_);
    return publishes_;
}

bool RepeatingBroker::WaitFor(const std::function<bool(RepeatingBroker&)>& condition, int milliseconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // The condition runs without mutex_ held because accessors such as ConnacksSent lock it
    // themselves and std::mutex is not recursive; at the deadline it gets one last check, whose
    // result is returned.
    while (!condition(*this)) {
        std::unique_lock lock(mutex_);
        if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) return condition(*this);
    }
    return true;
}

void RepeatingBroker::Serve() {
    using Clock = std::chrono::steady_clock;
    int client = -1;
    std::string bytes;
    int repeatsLeft = 0;
    Clock::time_point nextRepeat;
    while (!stop_) {
        // While a client is served only its socket is watched, so further connections wait in the
        // listener's backlog until it is dropped.
        pollfd watched{client >= 0 ? client : listener_, POLLIN, 0};
        ::poll(&watched, 1, 5);
        if (client < 0) {
            if ((watched.revents & POLLIN) == 0) continue;
            client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            bytes.clear();
            repeatsLeft = repeats_;
            const std::lock_guard lock(mutex_);
            connected_ = false;
            continue;
        }
        bool keep = true;
        if (watched.revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[4096];
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            keep = n > 0;
            if (keep) bytes.append(buffer, static_cast<size_t>(n));
            if (keep) keep = TakePackets(client, bytes);
        }
        bool connected = false;
        {
            const std::lock_guard lock(mutex_);
            connected = connected_;
        }
        // nextRepeat is not reset per client, so the first repeat usually goes out in the same
        // pass that answered the CONNECT, and later ones every everyMs_. Repeats add to connacks_:
        // with repeats 3, a client that stays long enough ends at 4.
        if (keep && connected && repeatsLeft > 0 && Clock::now() >= nextRepeat) {
            keep = SendAll(client, kConnack);
            --repeatsLeft;
            nextRepeat = Clock::now() + std::chrono::milliseconds(everyMs_);
            const std::lock_guard lock(mutex_);
            ++connacks_;
            changed_.notify_all();
        }
        if (!keep) {
            ::close(client);
            client = -1;
        }
    }
    if (client >= 0) ::close(client);
}

bool RepeatingBroker::TakePackets(int client, std::string& bytes) {
    while (!bytes.empty()) {
        const auto [length, header] = RemainingLength(bytes);
        if (header == 0 || bytes.size() < header + length) return true;  // wait for the rest
        const std::string packet = bytes.substr(0, header + length);
        bytes.erase(0, header + length);
        const auto first = static_cast<uint8_t>(packet[0]);
        const int type = first >> 4;
        const std::lock_guard lock(mutex_);
        if (type == kConnect) {
            if (!SendAll(client, kConnack)) return false;
            connected_ = true;
            ++connacks_;
        } else if (type == kPublish && length >= 2) {
            const size_t topicLength = Get2(packet, header);
            // Bit 3 of the first byte is DUP and bit 0 RETAIN; the QoS bits are not read and no
            // PUBACK is sent.
            publishes_.push_back({packet.substr(header + 2, topicLength), (first & 0x08) != 0, (first & 0x01) != 0});
        } else if (type == kSubscribe && length >= 2) {
            // SUBACK: the packet id, then the QoS asked for, granted, for each topic filter.
            std::string granted;
            // Each filter is a two-byte length, the filter, then an options byte whose low two
            // bits are the QoS asked for: for 00 03 a/b 01, at moves 5 bytes to the 01 and 1 is
            // granted.
            for (size_t at = header + 2; at + 2 <= packet.size();) {
                const size_t filterLength = Get2(packet, at);
                at += 2 + filterLength;
                if (at >= packet.size()) break;
                granted += static_cast<char>(packet[at] & 0x03);
                ++at;
            }
            const std::string suback =
                std::string(1, '\x90') + static_cast<char>(2 + granted.size()) + packet.substr(header, 2) + granted;
            if (!SendAll(client, suback)) return false;
        } else if (type == kPingreq) {
            if (!SendAll(client, kPingresp)) return false;
        } else if (type == kDisconnect) {
            return false;
        }
        changed_.notify_all();
    }
    return true;
}
