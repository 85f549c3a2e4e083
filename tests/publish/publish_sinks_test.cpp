// What `qavn_meter publish` does when a sink fails: a full disk, a file
// removed or cut short by log rotation, a pipe closed by its reader. One rule:
// the publisher stops with status 7 and says which sink and why, and no half
// line is ever left behind.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/meter_process.h"

namespace {

constexpr int kRunMs = 30000;

std::string FileText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

// Each line whole: the measurement and tags, the fields, and a timestamp of nanoseconds.
void ExpectWholeLines(const std::string& text) {
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << "ends in part of a line";
    const QRegularExpression whole(R"(^qavn,meter=[0-9a-f-]+,address=1 voltage=[-0-9.]+,\S+ \d{19}$)");
    for (const QString& line : QString::fromStdString(text).split('\n', Qt::SkipEmptyParts)) {
        EXPECT_TRUE(whole.match(line).hasMatch()) << line.toStdString();
    }
}

size_t LineCount(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

class PublishSinksTest : public ::testing::Test {
protected:
    void SetUp() override {
        meter_.emplace(METER_SIM_PATH, Path("meter"), QStringList{"--baud", "115200"});
        ASSERT_TRUE(meter_->Ready()) << meter_->Log();
    }
    QString Path(const char* name) const { return dir_.filePath(name); }

    QStringList Publish(const QStringList& more) const {
        return QStringList{"publish", "--port", Path("meter"), "--baud", "115200", "--retries", "0"} + more;
    }
    static QProcessEnvironment English() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QAVN_LANG", "en");
        return environment;
    }
    // Waits until `path` holds at least `lines` lines; false after the run's time.
    static bool WaitForLines(const QString& path, size_t lines) {
        const QDeadlineTimer deadline(kRunMs);
        while (LineCount(FileText(path)) < lines) {
            if (deadline.hasExpired()) return false;
            QThread::msleep(20);
        }
        return true;
    }

    QTemporaryDir dir_;
    std::optional<MeterProcess> meter_;
};

TEST_F(PublishSinksTest, AFullDiskEndsThePublisherWith7AndLeavesOnlyWholeLines) {
    // A 16 kB tmpfs when this may mount one (root); else a file size limit of
    // 16 kB (RLIMIT_FSIZE, SIGXFSZ ignored), which also takes part of a line and refuses the rest.
    const QString small = Path("small");
    ASSERT_TRUE(QDir().mkpath(small));
    QProcess mounting;
    mounting.start("mount", {"-t", "tmpfs", "-o", "size=16k", "tmpfs", small});
    const bool mounted = mounting.waitForFinished(kRunMs) && mounting.exitCode() == 0;
    const QString file = small + "/readings.lp";

    QProcess publisher;
    publisher.setProcessEnvironment(English());
    const QStringList args = Publish({"--interval", "0.01", "--influx", file});
    if (mounted) {
        publisher.start(READER_PATH, args);
    } else {
        publisher.start("bash",
                        QStringList{"-c", R"(ulimit -f 16 && trap '' XFSZ && exec "$0" "$@")", READER_PATH} + args);
    }
    const bool ended = publisher.waitForFinished(kRunMs);
    const std::string written = FileText(file);
    if (mounted) QProcess::execute("umount", {small});
    ASSERT_TRUE(ended) << "the publisher went on with a full disk";

    const std::string err = publisher.readAllStandardError().toStdString();
    EXPECT_EQ(publisher.exitCode(), 7) << err;
    EXPECT_NE(err.find("The InfluxDB output failed: Could not write to " + file.toStdString() + ": "),
              std::string::npos)
        << err;
    EXPECT_NE(err.find(mounted ? "the disk is full" : "File too large"), std::string::npos) << err;
    EXPECT_NE(err.find("No half line was written; the publisher ends here with status 7."), std::string::npos) << err;
    ExpectWholeLines(written);
    EXPECT_GT(LineCount(written), 10u);
    EXPECT_LE(written.size(), 16u * 1024);
}

TEST_F(PublishSinksTest, AFileCutShortByLogRotationIsWrittenOnAndARemovedOneEndsItWith7) {
    const QString file = Path("readings.lp");
    QProcess publisher;
    publisher.setProcessEnvironment(English());
    publisher.start(READER_PATH, Publish({"--interval", "0.05", "--influx", file}));
    ASSERT_TRUE(publisher.waitForStarted());
    ASSERT_TRUE(WaitForLines(file, 3)) << publisher.readAllStandardError().toStdString();

    // logrotate's copytruncate: the lines copied away, the file emptied in place.
    ASSERT_TRUE(QFile::resize(file, 0));
    ASSERT_TRUE(WaitForLines(file, 2)) << publisher.readAllStandardError().toStdString();
    EXPECT_FALSE(publisher.waitForFinished(100)) << "it ended: " << publisher.readAllStandardError().toStdString();
    const std::string after = FileText(file);
    EXPECT_TRUE(after.starts_with("qavn,")) << "no hole of the old length before the new lines";
    ExpectWholeLines(after);

    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(publisher.waitForFinished(kRunMs)) << "a removed file went unnoticed";
    const std::string err = publisher.readAllStandardError().toStdString();
    EXPECT_EQ(publisher.exitCode(), 7) << err;
    EXPECT_NE(err.find(file.toStdString() + " was removed or replaced"), std::string::npos) << err;
    EXPECT_FALSE(QFile::exists(file)) << "the removed file was made again";
}

// `publish --influx - | head -2`: said and ended with 7, not killed by SIGPIPE.
TEST_F(PublishSinksTest, StandardOutputClosedByItsReaderEndsThePublisherWith7) {
    // The publisher's own status, as bash's PIPESTATUS gives it: 141 when SIGPIPE killed it.
    QProcess publisher;
    publisher.setProcessEnvironment(English());
    publisher.start("bash",
                    QStringList{"-c", R"("$0" "$@" | head -n 2 >/dev/null; exit "${PIPESTATUS[0]}")", READER_PATH} +
                        Publish({"--interval", "0.05", "--influx", "-"}));
    ASSERT_TRUE(publisher.waitForFinished(kRunMs));
    const std::string err = publisher.readAllStandardError().toStdString();
    EXPECT_EQ(publisher.exitCode(), 7) << err;
    EXPECT_NE(err.find("The InfluxDB output failed: Could not write to standard output: the program reading it has "
                       "ended"),
              std::string::npos)
        << err;
}

TEST_F(PublishSinksTest, AnIntervalFromTheConfigFileIsCheckedAsOnTheCommandLine) {
    QFile config(Path("publish.conf"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("port = " + Path("meter").toUtf8() + "\ninflux = -\ninterval = 0.001\n");
    config.close();
    QProcess publisher;
    publisher.setProcessEnvironment(English());
    publisher.start(READER_PATH, {"publish", "--config", Path("publish.conf")});
    ASSERT_TRUE(publisher.waitForFinished(kRunMs));
    EXPECT_EQ(publisher.exitCode(), 2);
    EXPECT_EQ(publisher.readAllStandardError().toStdString(),
              "--interval takes 0.01 to 86400 seconds, not \"0.001\".\n");
    EXPECT_TRUE(publisher.readAllStandardOutput().isEmpty());
}

}  // namespace
