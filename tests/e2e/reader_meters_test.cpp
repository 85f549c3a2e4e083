// The console program with several meters on one line, and with lines over
// the network, against the simulated meter.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/meter_process.h"
#include "tests/e2e/reader_run.h"

namespace {

// Splits on '\n' only, so a trailing newline adds no empty last element and any '\r' stays in the
// line; "a\nb\n" gives {"a", "b"}.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Text that is not a JSON object gives an empty QJsonObject, whose "address" then reads as 0.
QJsonObject ObjectOf(const std::string& text) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

// A reading's register as the meter held it.
int Raw(const QJsonObject& reading, int address) {
    // A missing register or a missing "raw" gives -1, which no meter address equals, so such a
    // reading fails the comparisons against addresses.
    return reading["registers"].toArray()[address].toObject()["raw"].toInt(-1);
}

// The three lines the simulator can offer: a pseudo-terminal link, RTU frames over TCP, and Modbus
// TCP.
enum class Transport { Pty, RtuOverTcp, ModbusTcp };

class ReaderMetersTest : public ::testing::Test {
protected:
    // Starts the simulated meters on `transport`; Port() is then what --port takes.
    void StartMeters(Transport transport, const QStringList& options) {
        // Transport arguments come first and the caller's options are appended after them. The
        // pseudo-terminal link lives in the temporary directory. The network lines bind port 0, so
        // the real address is read back from the simulator.
        QStringList args;
        switch (transport) {
            case Transport::Pty:
                args = {"--link", Path("meter"), "--baud", "115200"};
                break;
            case Transport::RtuOverTcp:
                args = {"--tcp", "127.0.0.1:0"};
                break;
            case Transport::ModbusTcp:
                args = {"--modbus-tcp", "127.0.0.1:0"};
                break;
        }
        meter_.emplace(METER_SIM_PATH, args + options);
        ASSERT_TRUE(meter_->Ready()) << meter_->Log();
        port_ = meter_->Where();
        // Only the pseudo-terminal needs a baud rate, and the reader gets the same 115200 the
        // simulator was started with; network lines take none.
        baud_ = transport == Transport::Pty ? QStringList{"--baud", "115200"} : QStringList{};
    }
    QString Path(const char* name) const { return dir_.filePath(name); }

    Finished Reader(const QStringList& command, const QStringList& more) {
        // LC_ALL, LC_MESSAGES and LANG are dropped and QAVN_LANG is set to "en", because the tests
        // search standard error for English sentences.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) environment.remove(name);
        environment.insert("QAVN_LANG", "en");
        // Argument order: the command, then --port with port_, then the baud, then the caller's
        // options.
        return RunToEnd(READER_PATH, command + QStringList{"--port", port_} + baud_ + more, environment);
    }

    // Holds the pseudo-terminal link; the directory lives as long as the fixture.
    QTemporaryDir dir_;
    std::optional<MeterProcess> meter_;
    QString port_;
    QStringList baud_;
};

class ReaderMetersOnEveryLine : public ReaderMetersTest, public ::testing::WithParamInterface<Transport> {};

// Meter 2 is silent. --id "3,1-2" names the meters out of order, yet readings are expected in
// rising address order.
TEST_P(ReaderMetersOnEveryLine, TwoMetersDecodedEveryRoundAndTheSilentOneCounted) {
    StartMeters(GetParam(), {"--slaves", "1,2,3", "--silent-slave", "2"});
    const Finished run = Reader(
        {"watch"}, {"--id", "3,1-2", "--count", "3", "--interval", "0.05", "--retries", "1", "--format", "jsonl"});
    ASSERT_EQ(run.status, 0) << run.err;

    std::vector<int> addresses, summarised;
    for (const std::string& line : Lines(run.out)) {
        const QJsonObject reading = ObjectOf(line);
        if (reading.contains("summary")) {
            summarised.push_back(reading["address"].toInt());
            continue;
        }
        addresses.push_back(reading["address"].toInt());
        // Each object holds the reply of the meter it names.
        EXPECT_EQ(Raw(reading, 0), reading["address"].toInt()) << line.substr(0, 80);
    }
    // Three rounds of meters 1 and 3 give six readings, each round in address order 1, 3. Silent
    // meter 2 adds none.
    EXPECT_EQ(addresses, (std::vector<int>{1, 3, 1, 3, 1, 3}));
    // Every named meter gets a summary object, the silent one included, so the summaries are 1, 2,
    // 3.
    EXPECT_EQ(summarised, (std::vector<int>{1, 2, 3})) << "the run's summary of each meter comes last";
    EXPECT_NE(run.err.find("Meter 1: 3 readings, 0 unanswered"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Meter 3: 3 readings, 0 unanswered"), std::string::npos) << run.err;
    // Tried twice in the first round, then once a round while it stays silent.
    EXPECT_NE(run.err.find("Meter 2: 0 readings (3 missed), 4 unanswered"), std::string::npos) << run.err;
}

// "7,5" must come back as an array sorted 5, 7, each object's register 0 holding its own address.
TEST_P(ReaderMetersOnEveryLine, ReadPrintsAnArrayOfTheMetersInAddressOrder) {
    StartMeters(GetParam(), {"--slaves", "7,5"});
    const Finished run = Reader({"read"}, {"--id", "7,5", "--format", "json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonArray readings = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).array();
    ASSERT_EQ(readings.size(), 2) << run.out.substr(0, 200);
    EXPECT_EQ(readings[0].toObject()["address"].toInt(), 5);
    EXPECT_EQ(Raw(readings[0].toObject(), 0), 5);
    EXPECT_EQ(readings[1].toObject()["address"].toInt(), 7);
    EXPECT_EQ(Raw(readings[1].toObject(), 0), 7);
}

INSTANTIATE_TEST_SUITE_P(Lines, ReaderMetersOnEveryLine,
                         ::testing::Values(Transport::Pty, Transport::RtuOverTcp, Transport::ModbusTcp),
                         [](const auto& info) {
                             // Test names must be plain identifiers, so each transport maps to a
                             // fixed word.
                             switch (info.param) {
                                 case Transport::Pty:
                                     return "PseudoTerminal";
                                 case Transport::RtuOverTcp:
                                     return "RtuOverTcp";
                                 default:
                                     return "ModbusTcp";
                             }
                         });

TEST_F(ReaderMetersTest, AWriteReachesOnlyTheMeterItNames) {
    // --freeze keeps the registers still, so only the write can change register 9.
    StartMeters(Transport::Pty, {"--slaves", "1,2,3", "--freeze"});
    const Finished written = Reader({"write"}, {"--id", "2", "0009H", "1234"});
    ASSERT_EQ(written.status, 0) << written.err;
    const Finished run = Reader({"read"}, {"--id", "1-3", "--format", "json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonArray readings = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).array();
    ASSERT_EQ(readings.size(), 3);
    // The array is in address order, so indexes 0, 1 and 2 are meters 1, 2 and 3; only meter 2 may
    // hold 1234.
    EXPECT_NE(Raw(readings[0].toObject(), 9), 1234);
    EXPECT_EQ(Raw(readings[1].toObject(), 9), 1234);
    EXPECT_NE(Raw(readings[2].toObject(), 9), 1234);
}

TEST_F(ReaderMetersTest, CsvGoesToAFilePerMeterNamedByItsAddress) {
    StartMeters(Transport::RtuOverTcp, {"--slaves", "1,3"});
    // {id} in the pattern becomes each meter's address, giving run_1.csv and run_3.csv.
    const QString pattern = Path("run_{id}.csv");
    const Finished run = Reader(
        {"watch"}, {"--id", "1,3", "--count", "2", "--interval", "0.05", "--format", "csv", "--output", pattern});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* name : {"run_1.csv", "run_3.csv"}) {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        // Three lines per file: the header and the two readings.
        EXPECT_EQ(Lines(file.readAll().toStdString()).size(), 3u) << name << ": a header and two readings";
    }

    // With two meters, CSV to standard output or to a name without {id} is refused with status 2.
    // The message must say why.
    for (const QStringList& output : {QStringList{}, QStringList{"--output", Path("run.csv")}}) {
        const Finished refused =
            Reader({"watch"}, QStringList{"--id", "1,3", "--count", "1", "--format", "csv"} + output);
        EXPECT_EQ(refused.status, 2);
        EXPECT_NE(refused.err.find("give --output a name holding {id}"), std::string::npos) << refused.err;
    }
    // The refused run must not have created the file it was given.
    EXPECT_FALSE(QFile::exists(Path("run.csv")));
}

TEST_F(ReaderMetersTest, AConnectionTheMeterDropsIsALostLineThatTheWatchRidesOut) {
    // The simulator closes the connection after three replies, so the five rounds meet at least
    // one drop.
    StartMeters(Transport::ModbusTcp, {"--slaves", "1,3", "--drop-after", "3"});
    const Finished run = Reader({"watch"}, {"--id", "1,3", "--count", "5", "--interval", "0.05", "--format", "jsonl"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("the connection to " + port_.toStdString() + " closed"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("connected to " + port_.toStdString() + " again"), std::string::npos) << run.err;
    int readings = 0, summaries = 0;
    for (const std::string& line : Lines(run.out)) {
        (line.find("\"summary\"") != std::string::npos ? summaries : readings) += 1;
    }
    // Five rounds of two meters, less the reads the drops cut off, and a summary per meter.
    EXPECT_GE(readings, 5);
    // Readings are only bounded below, because drops cut some reads off, but each of the two
    // meters still gets exactly one summary.
    EXPECT_EQ(summaries, 2);

    const Finished noReconnect =
        Reader({"watch"}, {"--id", "1,3", "--count", "5", "--interval", "0.05", "--format", "jsonl", "--no-reconnect"});
    // The same drops end the run with status 3 once reconnecting is turned off.
    EXPECT_EQ(noReconnect.status, 3) << noReconnect.err;

    // A plain read afterwards must still succeed against the same simulator.
    const Finished again = Reader({"read"}, {"--id", "1,3", "--format", "json"});
    EXPECT_EQ(again.status, 0) << again.err;
}

TEST_F(ReaderMetersTest, ReadsOverIpv6) {
    meter_.emplace(METER_SIM_PATH, QStringList{"--tcp", "[::1]:0"});
    // A host without an IPv6 loopback cannot bind [::1], so the test is skipped rather than
    // failed.
    if (!meter_->Ready()) GTEST_SKIP() << "no IPv6 loopback here: " << meter_->Log();
    port_ = meter_->Where();
    // The reported address must keep the brackets around the IPv6 host.
    ASSERT_TRUE(port_.startsWith("tcp://[::1]:")) << port_.toStdString();
    const Finished run = Reader({"read"}, {"--format", "json"});
    EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(ReaderMetersTest, WrongIdsAndAddressesAreRefusedInPlainWords) {
    struct Case {
        const char* port;
        QStringList more;
        const char* said;
    };
    const Case cases[] = {
        {"tcp://127.0.0.1:4001", {"--id", "0"}, "0 is no meter address"},
        {"tcp://127.0.0.1:4001", {"--id", "51"}, "51 is no meter address"},
        {"tcp://127.0.0.1:4001", {"--id", "3,3"}, "3 is named twice"},
        {"tcp://127.0.0.1:4001", {"--id", "5-2"}, "runs backwards"},
        {"tcp://", {}, "names no host"},
        {"tcp://host", {}, "names no port"},
        {"tcp://host:0", {}, "from 1 to 65535"},
        {"tcp://host:70000", {}, "from 1 to 65535"},
        {"modbus-tcp://[::1", {}, "IPv6 address in brackets"},
    };
    // Each case must end with status 2 and its own sentence on standard error; port_ is set per
    // case because Reader always passes it.
    for (const Case& c : cases) {
        port_ = c.port;
        const Finished run = Reader({"read"}, c.more);
        EXPECT_EQ(run.status, 2) << c.port << " " << c.more.join(' ').toStdString();
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
    port_ = "tcp://127.0.0.1:4001";
    // A write naming two meters is refused: the message says a write changes one meter.
    const Finished write = Reader({"write"}, {"--id", "1,2", "0009H", "100"});
    EXPECT_EQ(write.status, 2);
    EXPECT_NE(write.err.find("write changes one meter"), std::string::npos) << write.err;
}

TEST_F(ReaderMetersTest, AHostThatRefusesTheConnectionIsStatus3) {
    // A socket bound and not listening: its port refuses connections.
    const int bound = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The socket stays bound, but listen is never called, so the port is taken yet connections to
    // it are refused.
    ASSERT_EQ(bind(bound, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t length = sizeof addr;
    getsockname(bound, reinterpret_cast<sockaddr*>(&addr), &length);
    port_ = QString("modbus-tcp://127.0.0.1:%1").arg(ntohs(addr.sin_port));
    const Finished run = Reader({"read"}, {});
    // Closed only after the run, so the port cannot be reused by another listener while the reader
    // tries it.
    close(bound);
    // Status 3 is the one the tests expect whenever the line cannot be opened or reached.
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("did not take the connection"), std::string::npos) << run.err;
}

}  // namespace
