// qavn_meter listen on a line that other masters drive: the relayed bus (bus_relay) joins a master's end, the
// simulated meters' end and a listen-only end, and counts what the listener sends.
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <modbus.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/meter_process.h"
#include "tests/e2e/reader_run.h"

namespace {

// One limit, in milliseconds, for every wait on a child's output or exit.
constexpr int kWaitMs = 10000;

QJsonObject ObjectOf(const std::string& text) {
    // Text that is not a JSON object gives an empty object, so the field checks that follow fail
    // instead of crashing.
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

QProcessEnvironment English() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The locale variables are removed so the English phrases the tests search for ("Listening
    // on", "not a serial") are what the children print.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) environment.remove(name);
    environment.insert("QAVN_LANG", "en");
    return environment;
}

// Reads from a child's standard output or error until `done` holds for what came, or the time is up.
template <typename Done>
bool ReadUntil(QProcess& process, QProcess::ProcessChannel channel, std::string& got, Done done) {
    // The deadline covers the whole loop, not each read, so many small chunks cannot stretch the
    // wait beyond kWaitMs.
    const QDeadlineTimer deadline(kWaitMs);
    process.setReadChannel(channel);
    // done is tested before any read, so text already gathered that satisfies it returns true at
    // once.
    while (!done(got)) {
        // Once the deadline has passed, remainingTime is 0 and the wait fails immediately.
        if (!process.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) return false;
        got += process.readAll().toStdString();
    }
    return true;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops each newline; a last line without one is still kept.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool EndsAfterLines(const std::string& text, size_t count) {
    // Counts newlines: "a\nb\n" ends after 2 lines; a partial last line does not count.
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= count;
}

// The register objects of a reading, by address text.
QJsonObject RegistersOf(const QJsonObject& reading) {
    QJsonObject byAddress;
    // Each register is stored under its "address" text, e.g. "0003H"; a repeated address keeps the
    // last.
    for (const QJsonValue& r : reading["registers"].toArray()) byAddress[r.toObject()["address"].toString()] = r;
    return byAddress;
}

class ListenOnBus : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // The relay joins the three ends, each named under dir_, and must report ready before
        // anything uses them.
        relay_.start(BUS_RELAY_PATH,
                     {"--master", Path("master"), "--meter", Path("meter"), "--listener", Path("listener")});
        std::string said;
        ASSERT_TRUE(ReadUntil(relay_, QProcess::StandardOutput, said,
                              [](const std::string& s) { return s.find('\n') != std::string::npos; }));
        // Exactly one "ready" line; anything more in the same read fails the setup.
        ASSERT_EQ(said, "ready\n");
        // Slaves 1 and 2 are the addresses ReadAsMaster asks for with --id 1,2.
        meters_.emplace(METER_SIM_PATH,
                        QStringList{"--device", Path("meter"), "--baud", Baud(), "--slaves", "1,2", "--freeze"});
        ASSERT_TRUE(meters_->Ready()) << meters_->Log();
    }
    void TearDown() override {
        // listen_ still runs only when a test ended before stopping it with SIGINT.
        if (listen_.state() != QProcess::NotRunning) {
            listen_.kill();
            listen_.waitForFinished();
        }
        // The relay is waited on for up to 3 s after its standard input closes, and is not killed.
        relay_.closeWriteChannel();
        relay_.waitForFinished(3000);
    }

    QString Path(const char* name) const { return dir_.filePath(name); }
    // The parameter is the baud rate, shared by relay, meters, listener and both masters.
    QString Baud() const { return QString::number(GetParam()); }

    void StartListening(const QStringList& more = {}) {
        listen_.setProcessEnvironment(English());
        listen_.start(READER_PATH, QStringList{"listen", "--port", Path("listener"), "--baud", Baud()} + more);
        // Start-up is confirmed by "Listening on" on standard error; what came so far stays in
        // listenErr_ for failure messages.
        ASSERT_TRUE(ReadUntil(listen_, QProcess::StandardError, listenErr_, [](const std::string& s) {
            return s.find("Listening on") != std::string::npos;
        })) << listenErr_;
    }

    // The other master: the project's own reader, as a person would run it.
    QJsonArray ReadAsMaster(const QStringList& more = {}) {
        const Finished read = RunToEnd(
            READER_PATH,
            QStringList{"read", "--port", Path("master"), "--baud", Baud(), "--id", "1,2", "--format", "json"} + more,
            English());
        // EXPECT rather than ASSERT, so the parsed output (one object per meter) is still returned
        // and the caller's size check reports the problem.
        EXPECT_EQ(read.status, 0) << read.err;
        return QJsonDocument::fromJson(QByteArray::fromStdString(read.out)).array();
    }

    // Another master again: libmodbus, which reads a few registers and writes.
    std::unique_ptr<modbus_t, void (*)(modbus_t*)> Libmodbus(int slave) {
        // RTU at the test's rate, no parity, 8 data bits, 1 stop bit; the deleter frees the
        // context when the pointer goes.
        std::unique_ptr<modbus_t, void (*)(modbus_t*)> ctx(
            modbus_new_rtu(Path("master").toUtf8().constData(), GetParam(), 'N', 8, 1), modbus_free);
        modbus_set_slave(ctx.get(), slave);
        // A one-second response timeout.
        modbus_set_response_timeout(ctx.get(), 1, 0);
        EXPECT_EQ(modbus_connect(ctx.get()), 0);
        return ctx;
    }

    // Waits for `count` lines from listen, then ends it as Ctrl+C would; its whole standard output.
    std::vector<std::string> ListenedLines(size_t count) {
        std::string out;
        EXPECT_TRUE(ReadUntil(listen_, QProcess::StandardOutput, out, [count](const std::string& s) {
            return EndsAfterLines(s, count);
        })) << out;
        ::kill(static_cast<pid_t>(listen_.processId()), SIGINT);
        EXPECT_TRUE(listen_.waitForFinished(kWaitMs));
        EXPECT_EQ(listen_.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(listen_.exitCode(), 0);
        out += listen_.readAllStandardOutput().toStdString();
        listenErr_ += listen_.readAllStandardError().toStdString();
        return Lines(out);
    }

    // Gives the relay a command and waits for its answer.
    std::string Relay(const char* command) {
        relay_.write(command);
        relay_.waitForBytesWritten(kWaitMs);
        std::string said;
        // A failed wait returns whatever came, possibly nothing, which the callers' equality
        // checks then reject.
        ReadUntil(relay_, QProcess::StandardOutput, said, [](const std::string& s) { return s.ends_with("\n"); });
        return said;
    }

    long long ListenerWrote() {
        const std::string said = Relay("count\n");
        // "listener wrote " is 15 characters, so the number starts at index 15; any other answer
        // gives -1, which no count equals.
        return said.starts_with("listener wrote ") ? std::stoll(said.substr(15)) : -1;
    }

    QTemporaryDir dir_;
    QProcess relay_;
    std::optional<MeterProcess> meters_;
    QProcess listen_;
    std::string listenErr_;
};

TEST_P(ListenOnBus, HearsWhatOtherMastersReadAndWriteAndSendsNothing) {
    StartListening({"--format", "jsonl"});

    // Two whole reads of two meters by the project's reader.
    const QJsonArray first = ReadAsMaster();
    ASSERT_EQ(first.size(), 2);
    // A partial read and a write by libmodbus.
    auto master = Libmodbus(1);
    std::uint16_t two[2] = {};
    // Registers 3 and 4 (0003H and 0004H); the call returns how many it read.
    ASSERT_EQ(modbus_read_registers(master.get(), 3, 2, two), 2) << modbus_strerror(errno);
    // Writes 150 to register 9; success returns 1.
    ASSERT_EQ(modbus_write_register(master.get(), 9, 150), 1) << modbus_strerror(errno);
    modbus_close(master.get());
    // Noise on the line, then a reply spoilt by a second transmitter: the reader asks again.
    ASSERT_EQ(Relay("noise 01 03 00 FF 13 37 00\n"), "noise 7\n");
    ASSERT_EQ(Relay("garble 40\n"), "garble 40\n");
    // Retries let the reader ask again after the spoilt reply.
    const QJsonArray second = ReadAsMaster({"--retries", "3"});
    ASSERT_EQ(second.size(), 2);

    // Six heard lines: two readings, the partial read, the write and two more readings; the tally
    // comes after SIGINT, so at least seven.
    const std::vector<std::string> lines = ListenedLines(6);
    ASSERT_GE(lines.size(), 7u) << listenErr_;  // the six heard, then the tally
    // Exactly as read decoded them, nothing between.
    const QJsonObject expected[] = {first[0].toObject(), first[1].toObject()};
    for (int k = 0; k < 2; ++k) {
        const QJsonObject heard = ObjectOf(lines[static_cast<size_t>(k)]);
        EXPECT_EQ(heard["address"].toInt(), k + 1);
        EXPECT_EQ(heard["registers"].toArray(), expected[k]["registers"].toArray()) << lines[static_cast<size_t>(k)];
    }
    // The partial read: its two registers alone, decoded with the format heard before.
    const QJsonObject partial = ObjectOf(lines[2]);
    const QJsonObject whole = RegistersOf(expected[0]);
    ASSERT_EQ(partial["registers"].toArray().size(), 2) << lines[2];
    EXPECT_EQ(RegistersOf(partial)["0003H"], whole["0003H"]);
    EXPECT_EQ(RegistersOf(partial)["0004H"], whole["0004H"]);
    // The raw value heard equals the value libmodbus received.
    EXPECT_EQ(RegistersOf(partial)["0003H"].toObject()["raw"].toInt(), two[0]);
    // The write is matched as exact text, field order included.
    EXPECT_EQ(lines[3], R"({"address":1,"write":{"register":"0009H","value":150,"echoed":true}})");
    for (int k = 0; k < 2; ++k) {
        const QJsonObject heard = ObjectOf(lines[4 + static_cast<size_t>(k)]);
        EXPECT_EQ(heard["registers"].toArray(), second[k].toObject()["registers"].toArray()) << lines[4];
    }
    const QJsonObject tally = ObjectOf(lines.back())["listened"].toObject();
    // Readings are 2 + 1 partial + 2 = 5; skipped bytes come from the noise and the spoilt reply.
    EXPECT_EQ(tally["readings"].toInt(), 5);
    EXPECT_EQ(tally["writes"].toInt(), 1);
    EXPECT_GT(tally["skipped_bytes"].toInt(), 0);
    // The relay counted nothing sent from the listener's end.
    EXPECT_EQ(ListenerWrote(), 0);
}

TEST_P(ListenOnBus, KeepsOnlyTheMetersAskedForAndWritesTheirCsv) {
    // Only meter 2 is kept, written as CSV to a file.
    StartListening({"--id", "2", "--format", "csv", "--output", Path("meter2.csv")});
    const QJsonArray read = ReadAsMaster();
    ASSERT_EQ(read.size(), 2);
    ::kill(static_cast<pid_t>(listen_.processId()), SIGINT);
    ASSERT_TRUE(listen_.waitForFinished(kWaitMs));
    EXPECT_EQ(listen_.exitCode(), 0);
    QFile file(Path("meter2.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::vector<std::string> lines = Lines(file.readAll().toStdString());
    // A header and one row for meter 2, though both meters were read.
    ASSERT_EQ(lines.size(), 2u);  // the header, and meter 2's reading alone
    std::vector<std::string> fields;
    std::istringstream line(lines[1]);
    for (std::string field; std::getline(line, field, ',');) fields.push_back(field);
    // One leading field, then the 50 registers, so register 3 is at index 1 + 3.
    ASSERT_EQ(fields.size(), 51u) << lines[1];
    const QJsonObject voltage = RegistersOf(read[1].toObject())["0003H"].toObject();
    // The CSV number must equal the decoded "number" of meter 2's voltage in the read's output.
    EXPECT_DOUBLE_EQ(std::stod(fields[1 + 3]), voltage["number"].toDouble()) << lines[1];
    EXPECT_EQ(ListenerWrote(), 0);
}

// Each test runs at 9600 and 115200 baud and is named after the rate.
INSTANTIATE_TEST_SUITE_P(Rates, ListenOnBus, ::testing::Values(9600, 115200),
                         [](const ::testing::TestParamInfo<int>& rate) { return std::to_string(rate.param); });

TEST(ListenCommandLine, RefusesBadOptionsAndSaysWhyAPortDidNotOpen) {
    struct Case {
        QStringList args;
        int status;
        const char* said;
    };
    // Each case gives the arguments, the expected exit status (2 for refused options, 3 for a port
    // that did not open) and text standard error must contain.
    const Case cases[] = {
        {{"--port", "/dev/null", "--baud", "1234"}, 2, "1234"},
        {{"--port", "/dev/null", "--count", "0"}, 2, "count"},
        {{"--port", "/dev/null", "--split", "day"}, 2, "--output"},
        {{"--port", "/dev/null", "--format", "csv", "--output", "x.csv"}, 2, "{id}"},
        {{"--port", "/nonexistent/ttyUSB9"}, 3, "/nonexistent/ttyUSB9"},
        {{"--port", "/dev/null"}, 3, "not a serial"},
    };
    for (const Case& c : cases) {
        const Finished run = RunToEnd(READER_PATH, QStringList{"listen"} + c.args, English());
        EXPECT_EQ(run.status, c.status) << c.args.join(' ').toStdString() << "\n" << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
}

}  // namespace
