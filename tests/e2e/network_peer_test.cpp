// The console program against network peers that misbehave: one that sends
// random bytes without pause, and one that drops the connection.
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/meter_process.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A loopback server that sends random bytes to whoever connects, as fast as
// the connection takes them, until it is destroyed. One connection at a time.
class FloodingPeer {
public:
    FloodingPeer() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener_, 4) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~FloodingPeer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        close(listener_);
    }
    FloodingPeer(const FloodingPeer&) = delete;
    FloodingPeer& operator=(const FloodingPeer&) = delete;

    int Port() const { return port_; }
    long long BytesSent() const { return sent_; }

private:
    // Waits at most a tenth of a second for `events` on `fd`, so that a stop is seen.
    static bool Ready(int fd, short events) {
        pollfd p{fd, events, 0};
        return poll(&p, 1, 100) > 0;
    }
    void Serve() {
        std::vector<std::uint8_t> bytes(64 * 1024);
        std::uint64_t state = 0x9E3779B97F4A7C15ULL;
        while (!stop_) {
            if (!Ready(listener_, POLLIN)) continue;
            const int connection = accept(listener_, nullptr, nullptr);
            if (connection < 0) continue;
            for (;;) {
                if (stop_ || !Ready(connection, POLLOUT)) {
                    if (stop_) break;
                    continue;
                }
                for (std::uint8_t& b : bytes) {  // xorshift: fresh random bytes for every send
                    state ^= state << 13;
                    state ^= state >> 7;
                    state ^= state << 17;
                    b = static_cast<std::uint8_t>(state);
                }
                const ssize_t n = send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0) sent_ += n;
                if (n < 0 && errno != EAGAIN && errno != EINTR) break;
            }
            close(connection);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<long long> sent_{0};
    std::thread thread_;
};

long long ResidentKb(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6));
    }
    return -1;
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A loopback TCP port that nothing listened on a moment ago.
int FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(s, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

// The body of GET /metrics from 127.0.0.1:port; empty when it does not answer.
std::string Metrics(int port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    std::string answer;
    timeval limit{2, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        if (send(s, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            for (ssize_t n; (n = recv(s, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(n));
        }
    }
    close(s);
    const size_t body = answer.find("\r\n\r\n");
    return body == std::string::npos ? std::string() : answer.substr(body + 4);
}

// The value of each series of `name` whose labels hold `label`.
std::vector<double> SeriesValues(const std::string& body, const std::string& name, const std::string& label) {
    std::vector<double> values;
    std::istringstream lines(body);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(name + "{", 0) != 0 || line.find(label) == std::string::npos) continue;
        values.push_back(std::stod(line.substr(line.rfind(' ') + 1)));
    }
    return values;
}

class NetworkPeerTest : public ::testing::Test {
protected:
    static QProcessEnvironment English() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) environment.remove(name);
        environment.insert("QAVN_LANG", "en");
        return environment;
    }
    void StartReader(const QStringList& args) {
        reader_.setProcessEnvironment(English());
        reader_.start(READER_PATH, args);
        ASSERT_TRUE(reader_.waitForStarted(5000));
    }
    // SIGTERM; true when the reader then ended within `milliseconds`.
    bool StopReader(int milliseconds) {
        ::kill(static_cast<pid_t>(reader_.processId()), SIGTERM);
        return reader_.waitForFinished(milliseconds);
    }
    void TearDown() override {
        if (reader_.state() != QProcess::NotRunning) {
            reader_.kill();
            reader_.waitForFinished();
        }
    }

    QTemporaryDir dir_;
    QProcess reader_;
};

class FloodingPeerTest : public NetworkPeerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FloodingPeerTest, IsReadWithFlatMemoryCountedAsDamagedSaidOnceAndLetsAStopThrough) {
    FloodingPeer peer;
    ASSERT_NE(peer.Port(), 0);
    const QString influx = dir_.filePath("influx.lp");
    StartReader({"publish", "--port", QString(GetParam()) + "://127.0.0.1:" + QString::number(peer.Port()), "--influx",
                 influx, "--interval", "0.05", "--retries", "0"});

    // Fifteen seconds of random bytes at full speed, the reader's resident
    // memory looked at ten times a second (its end would be a failure).
    constexpr int kFloodMs = 15000;
    long long firstKb = -1, mostKb = 0;
    const QDeadlineTimer flood(kFloodMs);
    const QDeadlineTimer settled(1000);
    while (!flood.hasExpired()) {
        ASSERT_FALSE(reader_.waitForFinished(100)) << reader_.readAllStandardError().toStdString();
        const long long kb = ResidentKb(reader_.processId());
        if (settled.hasExpired() && firstKb < 0) firstKb = kb;
        mostKb = std::max(mostKb, kb);
    }
    EXPECT_GT(peer.BytesSent(), 1'000'000) << "the peer sent too little to test anything";
    if (!kSanitized) {
        EXPECT_LT(mostKb, 50 * 1024) << "resident memory in kB";
    }
    // The sanitizers' own memory is no part of the program's; its growth is.
    EXPECT_LT(mostKb - firstKb, 8 * 1024) << "growth of resident memory in kB, from " << firstKb;

    ASSERT_TRUE(StopReader(3000)) << "a stop asked while the peer floods the line";
    EXPECT_EQ(reader_.exitCode(), 0);
    const std::string said = reader_.readAllStandardError().toStdString();
    EXPECT_EQ(Occurrences(said, "far more than a meter does"), 1u) << said;
    // Not one reading taken from the noise.
    QFile written(influx);
    EXPECT_TRUE(!written.exists() || written.size() == 0) << written.size() << " bytes of readings";
}

INSTANTIATE_TEST_SUITE_P(Lines, FloodingPeerTest, ::testing::Values("tcp", "modbus-tcp"),
                         [](const auto& info) { return std::string(info.param) == "tcp" ? "Tcp" : "ModbusTcp"; });

// Two meters behind a gateway that closes the connection after every few
// replies: each drop is a lost line for both, and the program connects again.
class DroppingPeerTest : public NetworkPeerTest {
protected:
    void SetUp() override {
        meter_.emplace(METER_SIM_PATH,
                       QStringList{"--modbus-tcp", "127.0.0.1:0", "--slaves", "1,3", "--drop-after", "3", "--freeze"});
        ASSERT_TRUE(meter_->Ready()) << meter_->Log();
        port_ = meter_->Where();
    }

    // The loss and the return, each said once however often it drops within the minute.
    void ExpectLossAndReturnSaidOnce(const std::string& said) const {
        const std::string where = port_.toStdString();
        EXPECT_EQ(Occurrences(said, "the connection to " + where + " closed; connecting again every second"), 1u)
            << said;
        EXPECT_EQ(Occurrences(said, "connected to " + where + " again after"), 1u) << said;
        EXPECT_LT(said.find("closed; connecting again"), said.find("again after")) << said;
        EXPECT_EQ(said.find("serial device"), std::string::npos) << said;
    }

    std::optional<MeterProcess> meter_;
    QString port_;
};

TEST_F(DroppingPeerTest, WatchSaysTheLossAndTheReturnOnceEach) {
    StartReader({"watch", "--port", port_, "--id", "1,3", "--count", "6", "--interval", "0.05", "--format", "jsonl"});
    ASSERT_TRUE(reader_.waitForFinished(30000));
    const std::string said = reader_.readAllStandardError().toStdString();
    EXPECT_EQ(reader_.exitCode(), 0) << said;
    ExpectLossAndReturnSaidOnce(said);
    // More than one drop came, and only the first was said.
    std::smatch away;
    ASSERT_TRUE(std::regex_search(said, away, std::regex("away (\\d+) times"))) << said;
    EXPECT_GE(std::stoi(away[1]), 2) << said;
}

TEST_F(DroppingPeerTest, PublishSaysTheLossAndTheReturnOnceEachAndCountsTheReadingsMissedMeanwhile) {
    const int metrics = FreePort();
    StartReader({"publish", "--port", port_, "--id", "1,3", "--interval", "0.05", "--retries", "0", "--prometheus",
                 QString::number(metrics)});
    // Until the line has been lost and back at least twice: both meters
    // answered again after a second loss, which was not said.
    std::string body;
    const QDeadlineTimer deadline(20000);
    const auto droppedTwice = [&] {
        const std::vector<double> good = SeriesValues(body, "qavn_replies_total", "verdict=\"good\"");
        return good.size() == 2 && std::all_of(good.begin(), good.end(), [](double n) { return n >= 7; });
    };
    while (!droppedTwice() && !deadline.hasExpired()) {
        ASSERT_FALSE(reader_.waitForFinished(100)) << reader_.readAllStandardError().toStdString();
        body = Metrics(metrics);
    }
    ASSERT_TRUE(droppedTwice()) << body;
    ASSERT_TRUE(StopReader(5000));
    const std::string said = reader_.readAllStandardError().toStdString();
    ExpectLossAndReturnSaidOnce(said);
    EXPECT_EQ(said.find("Meter at address"), std::string::npos) << said;
    // While the line was away each round asked nothing: a reading missed, counted unanswered.
    const std::vector<double> unanswered = SeriesValues(body, "qavn_replies_total", "verdict=\"unanswered\"");
    ASSERT_EQ(unanswered.size(), 2u) << body;
    for (double n : unanswered) EXPECT_GE(n, 5) << body;
}

}  // namespace
