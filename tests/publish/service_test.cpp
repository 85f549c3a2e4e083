// The reader as systemd runs it: readiness and watchdog pings on a
// notification socket of the test's own, the journal's level prefixes on
// standard error, and the broker login handed over as a credential.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/meter_process.h"
#include "tests/publish/servers.h"

namespace {

// A unix datagram socket bound to a path, as systemd's NOTIFY_SOCKET is.
class NotifySocket {
public:
    // The address is zeroed first and the path copied one byte short of sun_path, so it stays
    // NUL-terminated. bound_ is false when either socket or bind failed, and the tests assert on
    // it before starting the reader.
    explicit NotifySocket(const std::string& path) : path_(path) {
        fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~NotifySocket() {
        if (fd_ >= 0) close(fd_);
    }
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;

    bool Bound() const { return bound_; }
    const std::string& Path() const { return path_; }
    // The next message, or none when nothing came within `milliseconds`.
    std::optional<std::string> Next(int milliseconds) {
        // A datagram socket keeps message boundaries, so each call returns exactly one
        // notification. poll gives 1 only when the socket is readable; a timeout or an error gives
        // nullopt, and 0 milliseconds checks without waiting.
        pollfd waiting{fd_, POLLIN, 0};
        if (poll(&waiting, 1, milliseconds) != 1) return std::nullopt;
        char buffer[4096];
        const ssize_t n = recv(fd_, buffer, sizeof(buffer), 0);
        if (n < 0) return std::nullopt;
        return std::string(buffer, static_cast<size_t>(n));
    }

private:
    std::string path_;
    int fd_ = -1;
    bool bound_ = false;
};

std::vector<std::string> Lines(const std::string& text) {
    // getline splits at each newline, and a text ending in a newline gets no empty last entry: two
    // lines each ending in a newline give two entries.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string FileText(const QString& path) {
    QFile file(path);
    // A missing or unreadable file reads as empty, so callers cannot tell it from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// "DEVICE:INODE" of `path`, as JOURNAL_STREAM names the journal's stream.
QString DeviceAndInode(const QString& path) {
    // An empty string when stat fails. The tests expect level prefixes only while the reader's
    // standard error is this very file, the one JOURNAL_STREAM names.
    struct stat named {};
    if (stat(path.toLocal8Bit().constData(), &named) != 0) return {};
    return QString::number(named.st_dev) + ":" + QString::number(named.st_ino);
}

class ServiceTest : public ::testing::Test {
protected:
    void StartMeter() {
        // ASSERT_TRUE in a helper returns only from the helper; the calling test goes on unless it
        // checks for the fatal failure.
        meter_.emplace(METER_SIM_PATH, Path("meter"), QStringList{"--freeze"});
        ASSERT_TRUE(meter_->Ready()) << meter_->Log();
    }
    QString Path(const char* name) const { return dir_.filePath(name); }

    // Starts from the runner's own environment and removes every variable these tests set
    // themselves, so a value inherited from the shell or a service manager cannot change a result.
    static QProcessEnvironment English() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QAVN_LANG", "en");
        for (const char* name : {"QAVN_MQTT_USER", "QAVN_MQTT_PASSWORD", "NOTIFY_SOCKET", "WATCHDOG_USEC",
                                 "WATCHDOG_PID", "JOURNAL_STREAM", "CREDENTIALS_DIRECTORY"}) {
            environment.remove(name);
        }
        return environment;
    }

    enum class Ending { ByItself, StoppedOnceItSaidALine };
    // Runs the reader with standard error into the file `stderrPath`; its exit status.
    int RunReader(const QStringList& args, const QProcessEnvironment& environment, const QString& stderrPath,
                  Ending ending = Ending::ByItself) {
        QProcess reader;
        reader.setProcessEnvironment(environment);
        // Appending keeps the file, its text and its inode, which DeviceAndInode may have read
        // before the run; callers that want only this run's text remove the file first.
        reader.setStandardErrorFile(stderrPath, QIODevice::Append);
        reader.start(READER_PATH, args);
        if (!reader.waitForStarted(5000)) return -1;
        if (ending == Ending::StoppedOnceItSaidALine) {
            // Polls the file every 50 ms for text ending in a newline, that is one whole line;
            // after 20 s without it the reader is sent SIGTERM anyway.
            const QDeadlineTimer deadline(20000);
            while (!FileText(stderrPath).ends_with('\n') && !deadline.hasExpired()) reader.waitForFinished(50);
            ::kill(static_cast<pid_t>(reader.processId()), SIGTERM);
        }
        // -1 covers a failed start, a run past 30 s that had to be killed, and any end by a
        // signal.
        if (!reader.waitForFinished(30000)) {
            reader.kill();
            reader.waitForFinished();
            return -1;
        }
        return reader.exitStatus() == QProcess::NormalExit ? reader.exitCode() : -1;
    }

    QTemporaryDir dir_;
    std::optional<MeterProcess> meter_;
};

TEST_F(ServiceTest, TellsSystemdItIsReadyOnceItPollsThenPingsTheWatchdog) {
    StartMeter();
    NotifySocket notify(Path("notify").toStdString());
    ASSERT_TRUE(notify.Bound());
    QProcessEnvironment environment = English();
    environment.insert("NOTIFY_SOCKET", QString::fromStdString(notify.Path()));
    environment.insert("WATCHDOG_USEC", "400000");  // a ping every 100 ms at least
    QProcess publisher;
    publisher.setProcessEnvironment(environment);
    publisher.start(READER_PATH, {"publish", "--port", Path("meter"), "--retries", "0", "--interval", "0.2", "--influx",
                                  Path("readings.lp")});
    ASSERT_TRUE(publisher.waitForStarted(5000));

    // Collects every message in order until the third WATCHDOG=1, the 20 s deadline, or a wait
    // that gets nothing; the deadline is shared, so later waits get only what remains.
    std::vector<std::string> told;
    const QDeadlineTimer deadline(20000);
    size_t pings = 0;
    while (pings < 3 && !deadline.hasExpired()) {
        const std::optional<std::string> message = notify.Next(static_cast<int>(deadline.remainingTime()));
        if (!message) break;
        told.push_back(*message);
        pings += *message == "WATCHDOG=1" ? 1 : 0;
    }
    ::kill(static_cast<pid_t>(publisher.processId()), SIGTERM);
    ASSERT_TRUE(publisher.waitForFinished(10000));

    ASSERT_FALSE(told.empty()) << publisher.readAllStandardError().toStdString();
    // READY=1 must come first, before any watchdog ping.
    EXPECT_EQ(told.front(), "READY=1");
    EXPECT_EQ(pings, 3u) << "told: " << told.size() << " messages";
    // Ready means polling: the first reading is already on its way to the sink.
    EXPECT_NE(FileText(Path("readings.lp")).find("voltage="), std::string::npos);
}

// No meter is started; a failed start must exit with status 3 and leave no datagram at all on the
// socket.
TEST_F(ServiceTest, AStartThatFailsNeverSaysReady) {
    NotifySocket notify(Path("notify").toStdString());
    ASSERT_TRUE(notify.Bound());
    QProcessEnvironment environment = English();
    environment.insert("NOTIFY_SOCKET", QString::fromStdString(notify.Path()));
    environment.insert("WATCHDOG_USEC", "400000");
    // The influx file cannot be opened in a folder that is not there.
    EXPECT_EQ(RunReader({"publish", "--port", Path("no-meter"), "--influx", Path("none/readings.lp")}, environment,
                        Path("said")),
              3);
    // It has ended: whatever it sent is already waiting.
    EXPECT_EQ(notify.Next(0), std::nullopt);
}

TEST_F(ServiceTest, EachLineToTheJournalStartsWithItsLevel) {
    StartMeter();
    struct Case {
        const char* what;
        QStringList args;
        Ending ending;
        const char* level;
    };
    // Each case expects one level prefix on every line it writes, checked in a fresh journal file
    // per case; the third case does not end by itself and is stopped after its first line.
    const std::vector<Case> cases{
        {"an error", {"read", "--port", Path("no-meter")}, Ending::ByItself, "<3>"},
        {"a refused command line", {"watch", "--port", Path("meter"), "--interval", "nan"}, Ending::ByItself, "<3>"},
        {"a meter that does not answer",
         {"publish", "--port", Path("meter"), "--id", "2", "--retries", "0", "--influx", Path("readings.lp")},
         Ending::StoppedOnceItSaidALine,
         "<4>"},
        {"a run's summary, several lines",
         {"watch", "--port", Path("meter"), "--count", "2", "--interval", "0.1", "--output", Path("run.csv")},
         Ending::ByItself,
         "<6>"},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(cases[c].what);
        const QString journal = Path("journal") + QString::number(c);
        // Creates the empty file before the run so stat has an inode for JOURNAL_STREAM, and
        // standard error, appended to it, is that same file.
        QFile(journal).open(QIODevice::WriteOnly);
        QProcessEnvironment environment = English();
        environment.insert("JOURNAL_STREAM", DeviceAndInode(journal));
        RunReader(cases[c].args, environment, journal, cases[c].ending);
        const std::vector<std::string> lines = Lines(FileText(journal));
        ASSERT_FALSE(lines.empty());
        for (const std::string& line : lines) {
            EXPECT_TRUE(line.starts_with(cases[c].level)) << line;
            // Longer than three characters: a prefix alone, with no message after it, would fail.
            EXPECT_GT(line.size(), 3u);
        }

        // JOURNAL_STREAM still names the journal's stream, but standard error
        // is another file now (as in a child whose output was redirected): no levels.
        const QString plain = Path("plain") + QString::number(c);
        // Same command and JOURNAL_STREAM, but plain does not exist yet, so the reader's standard
        // error is a new file with another inode.
        RunReader(cases[c].args, environment, plain, cases[c].ending);
        const std::vector<std::string> plainLines = Lines(FileText(plain));
        // Equal line counts tie each plain run to its journal run, line for line.
        EXPECT_EQ(plainLines.size(), lines.size());
        for (const std::string& line : plainLines) EXPECT_FALSE(line.starts_with('<')) << line;
    }
}

TEST_F(ServiceTest, TheLoginComesAsACredentialAndABlankOneMeansNone) {
    // A broker without TLS; the reader is pointed at its plain port by URL.
    Broker broker;
    ASSERT_TRUE(broker.Start()) << broker.Log();
    QDir(dir_.path()).mkdir("credentials");
    struct Case {
        const char* credential;
        int status;
        const char* words;
    };
    const std::vector<Case> cases{
        // Logged in: the start goes on to the port, which is not there.
        {"meter:pass word:1\n", 3, "did not open"},
        // The unit's stand-in when /etc/qavn-meter/mqtt-login is not there.
        {"\n", 3, "refused the login"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.credential);
        QFile file(Path("credentials/mqtt-login"));
        // Truncate so the blank credential of the second case keeps no bytes of the first.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.credential);
        file.close();
        QProcessEnvironment environment = English();
        environment.insert("CREDENTIALS_DIRECTORY", Path("credentials"));
        const QString said = Path("said");
        // Removed because RunReader appends, so each case reads only its own run's output.
        QFile::remove(said);
        // Both cases exit 3; only the words in standard error tell whether the login got past the
        // broker.
        EXPECT_EQ(RunReader({"publish", "--port", Path("no-meter"), "--mqtt",
                             "mqtt://127.0.0.1:" + QString::number(broker.port())},
                            environment, said),
                  c.status);
        EXPECT_NE(FileText(said).find(c.words), std::string::npos) << FileText(said);
    }
}

}  // namespace
