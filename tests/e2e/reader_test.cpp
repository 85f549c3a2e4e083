// The console program against the simulated meter: what it prints, logs and
// writes, and how it ends.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/e2e/csv_fields.h"
#include "tests/e2e/expected_rows.h"
#include "tests/e2e/meter_process.h"
#include "tests/e2e/meter_trace.h"
#include "tests/e2e/reader_run.h"

namespace {

// Three bytes that every CSV log is expected to begin with; the tests skip them with substr(3)
// before splitting lines.
constexpr const char* kBom = "\xEF\xBB\xBF";
// Limit for each whole reader run and for every wait on a log file.
constexpr int kRunMs = 30000;

// getline with `separator` drops an empty trailing part but keeps empty middle ones: "a\t\tb\t"
// gives {"a", "", "b"}.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
    return parts;
}

std::vector<std::string> Lines(std::string text) {
    // CSV lines end in "\r\n", so the '\r' left by splitting on '\n' is removed; "x\r\ny\r\n"
    // gives {"x", "y"}.
    std::vector<std::string> lines = Split(text, '\n');
    for (std::string& line : lines) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    return lines;
}

std::string FileText(const QString& path) {
    QFile file(path);
    // An unopenable or missing file reads as empty text, so a log not yet created simply has zero
    // lines while the waits poll it.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

// The decoded text without its unit and "+": what a CSV number cell holds.
std::string NumberOf(std::string text, std::string_view unit) {
    // The unit is removed only when it ends the text, then one leading '+': "+12.34V" with "V"
    // gives "12.34".
    if (text.ends_with(unit)) text.resize(text.size() - unit.size());
    if (!text.empty() && text.front() == '+') text.erase(0, 1);
    return text;
}

class ReaderTest : public ::testing::Test {
protected:
    void StartMeter(const QStringList& options) {
        // The simulator's link is Path("meter") and its trace is Path("trace"); Args() passes the
        // same link as --port.
        meter_.emplace(METER_SIM_PATH, Path("meter"), QStringList{"--trace", Path("trace")} + options);
        ASSERT_TRUE(meter_->Ready()) << meter_->Log();
    }
    QString Path(const char* name) const { return dir_.filePath(name); }

    QStringList Args(const QString& command, const QStringList& more = {}) const {
        // The command comes first, then --port with the link, then the options.
        return QStringList{command, "--port", Path("meter")} + more;
    }

    // This environment with the messages' language set by LANG alone.
    static QProcessEnvironment InLocale(const QString& lang) {
        // LC_ALL and LC_MESSAGES outrank LANG under POSIX locale rules, and QAVN_LANG is set
        // elsewhere to choose the language, so all three are removed.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "QAVN_LANG"}) environment.remove(name);
        environment.insert("LANG", lang);
        return environment;
    }

    // Runs the program to its end; standard input and the terminal play no part.
    // It speaks English unless `lang` names another locale.
    Finished Reader(const QStringList& args, const QString& lang = "en_US.UTF-8") {
        // Each run is limited to kRunMs. RunToEnd reports -1 when it is killed for taking longer.
        return RunToEnd(READER_PATH, args, InLocale(lang), kRunMs);
    }

    // The tests expect each call to see every traced event so far. For example, the write test
    // counts two writes both before and after a refused third run.
    TraceEvents Trace() { return TraceFollower(Path("trace").toStdString()).ReadNew(); }

    QTemporaryDir dir_;
    std::optional<MeterProcess> meter_;
};

TEST_F(ReaderTest, ReadAsTsvPrintsTheWindowsTextsOfTheMetersRegisters) {
    // --freeze keeps the values still, so the one traced reply holds exactly what the reader
    // printed.
    StartMeter({"--freeze"});
    const Finished run = Reader(Args("read", {"--format", "tsv"}));
    ASSERT_EQ(run.status, 0) << run.err;

    const std::vector<TracedReply> replies = Trace().replies;
    ASSERT_EQ(replies.size(), 1u);
    const RegisterValues& values = replies[0].values;
    const std::vector<std::string> lines = Lines(run.out);
    // 51 lines: the header and one row for each of the 50 registers.
    ASSERT_EQ(lines.size(), 51u);
    EXPECT_EQ(lines[0], "10进制结果\t所对应数值\t16进制结果\t数据地址位\t数据备注项");
    std::vector<std::vector<std::string>> cells;
    for (size_t i = 1; i < lines.size(); ++i) cells.push_back(Split(lines[i], '\t'));
    for (int a = 0; a < 50; ++a) {
        SCOPED_TRACE("register " + std::to_string(a));
        const std::vector<std::string>& row = cells[static_cast<size_t>(a)];
        ASSERT_EQ(row.size(), 5u);
        const std::uint16_t value = values[static_cast<size_t>(a)];
        EXPECT_EQ(row[0], ExpectedTitle(value));
        EXPECT_EQ(row[2], ExpectedBytes(value));
        EXPECT_EQ(row[3], ExpectedAddress(a));
        EXPECT_TRUE(row[4].starts_with("地址:")) << row[4];
    }
    // Only the registers ExpectedDecodedValues lists have a decoded text to compare in column 1.
    for (const ExpectedCell& expected : ExpectedDecodedValues(values)) {
        EXPECT_EQ(cells[static_cast<size_t>(expected.address)][1], expected.text) << "register " << expected.address;
    }
}

TEST_F(ReaderTest, ReadAsJsonIsOneObjectWithNumbersAndUnits) {
    StartMeter({"--freeze"});
    const Finished run = Reader(Args("read", {"--format", "json"}));
    ASSERT_EQ(run.status, 0) << run.err;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonArray registers = document.object()["registers"].toArray();
    ASSERT_EQ(registers.size(), 50);
    const RegisterValues values = Trace().replies.at(0).values;
    // Register 0x03 is the voltage. The reader's number is raw / 100, e.g. raw 1234 gives 12.34 V.
    const QJsonObject voltage = registers[0x03].toObject();
    EXPECT_EQ(voltage["raw"].toInt(), values[0x03]);
    EXPECT_EQ(voltage["unit"].toString(), "V");
    EXPECT_DOUBLE_EQ(voltage["number"].toDouble(), values[0x03] / 100.0);  // the meter's format: 2 places
}

TEST_F(ReaderTest, WatchWritesOneCsvLinePerReplyOfTheMeter) {
    StartMeter({});
    const Finished run = Reader(Args("watch", {"--count", "5", "--interval", "0.1", "--format", "csv"}));
    ASSERT_EQ(run.status, 0) << run.err;
    // The run's tally is written to standard error, away from the CSV on standard output.
    EXPECT_NE(run.err.find("5 readings, 0 unanswered, 0 damaged"), std::string::npos) << run.err;

    ASSERT_TRUE(run.out.starts_with(kBom));
    const std::vector<std::string> lines = Lines(run.out.substr(3));
    // A header and five readings, one for each traced reply.
    ASSERT_EQ(lines.size(), 6u);
    const std::vector<std::string> header = CsvFields(lines[0]);
    // 51 fields: the time, then the 50 registers, which is why every register column is indexed as
    // 1 + address.
    ASSERT_EQ(header.size(), 51u);
    EXPECT_EQ(header[1 + 0x03], "0003H 当前电压值 (V)");
    EXPECT_EQ(header[1 + 0x2E], "002EH ROM_Ah_Addr,ROM_Ah_Next");

    const std::vector<TracedReply> replies = Trace().replies;
    ASSERT_EQ(replies.size(), 5u);
    EXPECT_NE(replies.front().values, replies.back().values);  // the meter's values moved on
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE("reading " + std::to_string(i + 1));
        const std::vector<std::string> fields = CsvFields(lines[i + 1]);
        ASSERT_EQ(fields.size(), 51u);
        // Only the length of the time is checked, against a sample of the same shape, since the
        // actual time differs every run.
        EXPECT_EQ(fields[0].size(), std::string("2026-12-13T22:14:50.123+01:00").size()) << fields[0];
        const RegisterValues& values = replies[i].values;
        EXPECT_EQ(fields[1 + 0x00], ExpectedTitle(values[0x00]));
        for (const ExpectedCell& expected : ExpectedDecodedValues(values)) {
            const std::string& cell = fields[1 + static_cast<size_t>(expected.address)];
            // Cells of voltage, current and temperature hold bare numbers, so the expected text
            // loses its unit and "+" first.
            switch (expected.address) {
                case 0x03:
                    EXPECT_EQ(cell, NumberOf(expected.text, "V"));
                    break;
                case 0x04:
                    EXPECT_EQ(cell, NumberOf(expected.text, "A"));
                    break;
                case 0x05:
                case 0x06:
                    EXPECT_EQ(cell, NumberOf(expected.text, "℃"));
                    break;
                case 0x1E:
                    EXPECT_EQ(cell, expected.text);
                    break;  // no unit in the map
                default:
                    // A header ending in ")" names a unit, and any such column outside the cases
                    // above is not compared.
                    if (header[1 + static_cast<size_t>(expected.address)].ends_with(")")) break;
                    EXPECT_EQ(cell, expected.text) << "register " << expected.address;
            }
        }
    }
}

TEST_F(ReaderTest, OutputAppendsToItsOwnFileWithoutASecondHeaderAndLeavesOthersAlone) {
    StartMeter({"--baud", "115200"});
    const QStringList args = Args("watch", {"--baud", "115200", "--count", "2", "--interval", "0.05", "--format", "csv",
                                            "--output", Path("log.csv")});
    // The second run uses the same arguments, so it appends to the log instead of starting a new
    // one.
    ASSERT_EQ(Reader(args).status, 0);
    const Finished second = Reader(args);
    ASSERT_EQ(second.status, 0) << second.err;
    // With --output, nothing goes to standard output.
    EXPECT_TRUE(second.out.empty());

    const std::string log = FileText(Path("log.csv"));
    EXPECT_TRUE(log.starts_with(kBom));
    // The kBom prefix must appear only at the start; the second run may not write it again.
    EXPECT_EQ(log.find(kBom, 1), std::string::npos);
    const std::vector<std::string> lines = Lines(log.substr(3));
    // One header, then the two readings of each run.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(lines[0].starts_with("时间,"));
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(CsvFields(lines[i]).size(), 51u) << lines[i];

    QFile other(Path("notes.csv"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("name,value\r\n");
    other.close();
    const Finished refused =
        Reader(Args("watch", {"--baud", "115200", "--count", "1", "--format", "csv", "--output", Path("notes.csv")}));
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("holds something other"), std::string::npos) << refused.err;
    // A CSV the reader did not write is refused with status 2 and left byte for byte as it was.
    EXPECT_EQ(FileText(Path("notes.csv")), "name,value\r\n");
}

TEST_F(ReaderTest, InterruptedWatchLeavesEveryWrittenLineWhole) {
    StartMeter({"--baud", "115200"});
    QProcess process;
    process.setProcessEnvironment(InLocale("en_US.UTF-8"));
    process.start(READER_PATH, Args("watch", {"--baud", "115200", "--interval", "0.05", "--format", "csv", "--output",
                                              Path("log.csv")}));
    ASSERT_TRUE(process.waitForStarted());
    const QDeadlineTimer deadline(kRunMs);
    while (Lines(FileText(Path("log.csv"))).size() < 6 && !deadline.hasExpired()) QThread::msleep(20);
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(kRunMs));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // SIGINT must end the watch normally with status 0 and a tally on standard error.
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_NE(process.readAllStandardError().toStdString().find(" readings, "), std::string::npos);

    const std::string log = FileText(Path("log.csv"));
    // The file must end with "\r\n", so the interrupt left no half-written last line.
    ASSERT_TRUE(log.ends_with("\r\n"));
    const std::vector<std::string> lines = Lines(log.substr(3));
    ASSERT_GE(lines.size(), 6u);
    // The header has 51 fields too, so every line, header included, must split into 51.
    for (const std::string& line : lines) EXPECT_EQ(CsvFields(line).size(), 51u) << line;
}

TEST_F(ReaderTest, WriteReachesTheMeterClampedAndPrintsBeforeAndAfter) {
    StartMeter({"--freeze"});
    const Finished run = Reader(Args("write", {"0009H", "1200"}));
    ASSERT_EQ(run.status, 0) << run.err;
    // The value is written as 1200 and printed with one decimal place, i.e. divided by 10: 100.0Ah
    // becomes 120.0Ah.
    EXPECT_EQ(run.out, "0009H 电池预设标称容量: 100.0Ah -> 120.0Ah\n");

    // "0x9" names the same register as "0009H". 99999 lies above the register's range and is
    // clamped to 10000, shown as 1000.0Ah.
    const Finished clamped = Reader(Args("write", {"0x9", "99999"}));
    ASSERT_EQ(clamped.status, 0) << clamped.err;
    EXPECT_EQ(clamped.out, "0009H 电池预设标称容量: 120.0Ah -> 1000.0Ah\n");

    const std::vector<TracedWrite> writes = Trace().writes;
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].address, 9);
    EXPECT_EQ(writes[0].value, 1200);
    EXPECT_EQ(writes[1].value, 10000);

    const Finished notANumber = Reader(Args("write", {"9", "12a"}));
    EXPECT_EQ(notANumber.status, 2);
    // "12a" is refused with status 2, and the trace still holds only the two earlier writes, so
    // nothing was sent.
    EXPECT_EQ(Trace().writes.size(), 2u);
}

// One run against a faulty simulator: the simulator's options, the reader's command and arguments,
// the expected exit status and a text standard error must contain.
struct FaultCase {
    const char* name;
    QStringList meterOptions;
    QStringList readerArgs;
    int status;
    const char* said;  // on standard error
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class ReaderFaultTest : public ReaderTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ReaderFaultTest, EndsWithItsStatusOrRidesItOut) {
    const FaultCase& c = GetParam();
    StartMeter(QStringList{"--baud", "115200"} + c.meterOptions);
    // readerArgs[0] is the command; the rest follow the port and the baud, so both sides use
    // 115200.
    const Finished run = Reader(Args(c.readerArgs[0], QStringList{"--baud", "115200"} + c.readerArgs.mid(1)));
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    MeterFaults, ReaderFaultTest,
    ::testing::Values(
        FaultCase{"SilentAlways", {"--silent", "1"}, {"read"}, 4, "did not answer (3 tries"},
        FaultCase{"DamagedAlways", {"--bad-crc", "1"}, {"read"}, 5, "No good reply in 3 tries"},
        FaultCase{"CutShortAlways", {"--short", "1"}, {"read"}, 5, "No good reply"},
        FaultCase{
            "RefusedAlways", {"--exception", "1"}, {"read"}, 6, "exception 4 (slave device failure) on every try"},
        FaultCase{"WrongAddress", {}, {"read", "--id", "7", "--retries", "0"}, 4, "did not answer (1 tries"},
        FaultCase{
            "EveryOtherReplyFaulty",
            {"--silent", "2", "--bad-crc", "3", "--short", "5", "--exception", "7", "--gaps", "2", "--extra", "3"},
            {"watch", "--count", "6", "--interval", "0.05", "--format", "csv"},
            0,
            "6 readings"},
        FaultCase{"NeverAnsweringWatchEndsAtOnce", {"--silent", "1"}, {"watch", "--count", "3"}, 4, "did not answer"},
        // Every reply stops after half of its bytes and goes on after a pause:
        // within the byte timeout (50 ms unless chosen) it is one reply, after
        // it the reply is over, cut short.
        FaultCase{"PauseShorterThanTheByteTimeout", {"--stall", "1", "--stall-ms", "10"}, {"read"}, 0, ""},
        FaultCase{"PauseLongerThanTheByteTimeout",
                  {"--stall", "1", "--stall-ms", "300"},
                  {"read"},
                  5,
                  "No good reply in 3 tries"},
        FaultCase{"PauseShorterThanAChosenByteTimeout",
                  {"--stall", "1", "--stall-ms", "300"},
                  {"read", "--byte-timeout", "600"},
                  0,
                  ""}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST_F(ReaderTest, AMissingPortGivesStatus3InPlainWords) {
    // A device path that does not exist gives status 3; a baud rate the reader refuses gives
    // status 2.
    const Finished path = Reader({"read", "--port", Path("no-such-device")});
    EXPECT_EQ(path.status, 3);
    EXPECT_NE(path.err.find("did not open: the device does not exist"), std::string::npos) << path.err;

    const Finished bad = Reader({"read", "--port", Path("meter"), "--baud", "1234"});
    EXPECT_EQ(bad.status, 2);
}

TEST_F(ReaderTest, UnderAChineseLocaleItSaysTheSameInChinese) {
    // LANG alone switches the messages: the same missing device is reported in Chinese with the
    // same status 3.
    const Finished path = Reader({"read", "--port", Path("no-such-device")}, "zh_CN.UTF-8");
    EXPECT_EQ(path.status, 3);
    EXPECT_NE(path.err.find(Path("no-such-device").toStdString() + " 没有打开：设备不存在"), std::string::npos)
        << path.err;

    // Help also follows LANG and ends with status 0.
    const Finished help = Reader({"--help"}, "zh_CN.UTF-8");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("用法"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("写入一个寄存器"), std::string::npos) << help.out;

    const Finished chosen = Reader({"write", "--port", Path("meter"), "0x99", "1"}, "zh_CN.UTF-8");
    EXPECT_EQ(chosen.status, 2);
    EXPECT_NE(chosen.err.find("寄存器 \"0x99\" 不是这台仪表的"), std::string::npos) << chosen.err;
}

// Every line of a logged CSV whole: the header, then readings of 51 fields
// whose times rise, none of them twice.
void ExpectWholeReadings(const std::string& log) {
    // An ASSERT here leaves only this function, so the calling test goes on after a failure.
    ASSERT_TRUE(log.starts_with(kBom)) << log.substr(0, 40);
    ASSERT_TRUE(log.ends_with("\r\n")) << log.substr(log.size() > 80 ? log.size() - 80 : 0);
    const std::vector<std::string> lines = Lines(log.substr(3));
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines[0].starts_with("时间,"));
    // Starts empty, so the first time always compares greater. Times are compared as strings,
    // which follows time order only while every stamp has the same shape and offset.
    std::string previous;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> fields = CsvFields(lines[i]);
        ASSERT_EQ(fields.size(), 51u) << lines[i];
        // Strictly greater: a repeated time fails as well as one going back.
        EXPECT_GT(fields[0], previous) << "line " << i;
        previous = fields[0];
    }
}

class ReaderOutputTest : public ReaderTest {
protected:
    void StartWatch(QProcess& process, const QStringList& more) {
        // Unlike Reader(), the watch keeps running in the background while the caller acts on the
        // meter or the log.
        process.setProcessEnvironment(InLocale("en_US.UTF-8"));
        process.start(READER_PATH, Args("watch", QStringList{"--baud", "115200"} + more));
        ASSERT_TRUE(process.waitForStarted());
    }
    // Waits until the log holds `lines` lines (its header counted); false after the run's time.
    bool WaitForLines(const QString& path, size_t lines) {
        const QDeadlineTimer deadline(kRunMs);
        // The header counts as one line, and a missing log counts as zero lines.
        while (Lines(FileText(path)).size() < lines) {
            if (deadline.hasExpired()) return false;
            QThread::msleep(20);
        }
        return true;
    }
};

TEST_F(ReaderOutputTest, AFullDeviceEndsTheRunWithStatus7AndTheReadingNotStored) {
    if (!QFile::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
    StartMeter({"--baud", "115200"});
    // /dev/full fails every write with "no space", so the CSV header cannot even be written and
    // the run ends with status 7.
    const Finished csv = Reader(Args("watch", {"--baud", "115200", "--count", "3", "--output", "/dev/full"}));
    EXPECT_EQ(csv.status, 7) << csv.err;  // its header could not be written
    EXPECT_NE(csv.err.find("Could not write to /dev/full: the disk is full."), std::string::npos) << csv.err;

    const Finished jsonl =
        Reader(Args("watch", {"--baud", "115200", "--count", "3", "--format", "jsonl", "--output", "/dev/full"}));
    EXPECT_EQ(jsonl.status, 7) << jsonl.err;
    EXPECT_NE(jsonl.err.find("the disk is full"), std::string::npos) << jsonl.err;
    EXPECT_NE(jsonl.err.find("0 readings, 0 unanswered, 0 damaged in"), std::string::npos) << jsonl.err;
    EXPECT_NE(jsonl.err.find("; 1 reading not stored"), std::string::npos) << jsonl.err;
}

TEST_F(ReaderOutputTest, AFilesystemThatFillsLeavesOnlyWholeLinesAndSaysHowManyWereLost) {
    const QString mount = Path("small");
    ASSERT_TRUE(QDir().mkpath(mount));
    QProcess mounting;
    // A 16 KiB tmpfs fills well before 200 readings. Mounting needs root, so elsewhere the test is
    // skipped.
    mounting.start("mount", {"-t", "tmpfs", "-o", "size=16k", "tmpfs", mount});
    if (!mounting.waitForFinished(kRunMs) || mounting.exitCode() != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): "
                     << mounting.readAllStandardError().toStdString();
    }
    StartMeter({"--baud", "115200"});
    const QString log = mount + "/log.csv";
    const Finished run =
        Reader(Args("watch", {"--baud", "115200", "--interval", "0.01", "--count", "200", "--output", log}));
    // The log is read before unmounting, because the file goes with the mount.
    const std::string written = FileText(log);
    QProcess::execute("umount", {mount});

    EXPECT_EQ(run.status, 7) << run.err;
    EXPECT_NE(run.err.find("the disk is full"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("; 1 reading not stored"), std::string::npos) << run.err;
    ExpectWholeReadings(written);
    // Readings stored are the lines after the header, and the reader's tally on standard error
    // must name that same count.
    const size_t stored = Lines(written.substr(3)).size() - 1;
    EXPECT_GT(stored, 0u);
    EXPECT_LT(stored, 200u);
    EXPECT_NE(run.err.find(std::to_string(stored) + " readings, "), std::string::npos) << run.err;
}

TEST_F(ReaderOutputTest, AnOutputRemovedMidRunIsSaidAndEndsWithStatus7) {
    StartMeter({"--baud", "115200"});
    QProcess process;
    StartWatch(process, {"--interval", "0.05", "--output", Path("log.csv")});
    // The header and three readings show the watch is writing before the file is taken away.
    ASSERT_TRUE(WaitForLines(Path("log.csv"), 4));
    ASSERT_TRUE(QFile::remove(Path("log.csv")));
    ASSERT_TRUE(process.waitForFinished(kRunMs));
    EXPECT_EQ(process.exitCode(), 7);
    const std::string err = process.readAllStandardError().toStdString();
    EXPECT_NE(err.find(Path("log.csv").toStdString() + " was removed or replaced"), std::string::npos) << err;
    EXPECT_NE(err.find("1 reading not stored"), std::string::npos) << err;
}

TEST_F(ReaderOutputTest, WatchRidesOutAMeterStoppedAndStartedAgainOnTheSameLink) {
    StartMeter({"--baud", "115200"});
    QProcess process;
    StartWatch(process, {"--interval", "0.05", "--count", "30", "--output", Path("log.csv")});
    ASSERT_TRUE(WaitForLines(Path("log.csv"), 6));
    // SIGKILL gives the simulator no chance to tidy up, so the link vanishes as a device would.
    ASSERT_TRUE(meter_->Stop(SIGKILL));
    meter_.reset();
    QThread::msleep(300);  // the device stays away for a while; the reader waits for it
    StartMeter({"--baud", "115200"});
    ASSERT_TRUE(process.waitForFinished(kRunMs));
    const std::string err = process.readAllStandardError().toStdString();
    EXPECT_EQ(process.exitCode(), 0) << err;
    EXPECT_NE(err.find("the serial device went away; trying " + Path("meter").toStdString() + " again every second"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("the serial device is back after"), std::string::npos) << err;
    EXPECT_NE(err.find("the device was away 1 times"), std::string::npos) << err;
    const std::string log = FileText(Path("log.csv"));
    ExpectWholeReadings(log);
    // 31 lines: the header and all 30 readings, none lost while the device was away.
    EXPECT_EQ(Lines(log.substr(3)).size(), 31u);
}

TEST_F(ReaderOutputTest, WithNoReconnectALostDeviceEndsTheRunWithStatus3) {
    StartMeter({"--baud", "115200"});
    QProcess process;
    StartWatch(process, {"--interval", "0.05", "--no-reconnect", "--output", Path("log.csv")});
    // The header and two readings prove the watch is running before the meter is killed.
    ASSERT_TRUE(WaitForLines(Path("log.csv"), 3));
    ASSERT_TRUE(meter_->Stop(SIGKILL));
    ASSERT_TRUE(process.waitForFinished(kRunMs));
    EXPECT_EQ(process.exitCode(), 3);
    const std::string err = process.readAllStandardError().toStdString();
    EXPECT_NE(err.find("The serial device went away"), std::string::npos) << err;
    // Even a run ended by a lost device leaves only whole lines.
    ExpectWholeReadings(FileText(Path("log.csv")));
}

// A command and options the reader must refuse; name labels the case in test names and failure
// messages.
struct RefusedCase {
    const char* name;
    QStringList args;  // after the port
    const char* said;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class ReaderRefusalTest : public ReaderTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(ReaderRefusalTest, RefusesWithStatus2AndTheRangeBeforeTouchingTheLine) {
    const RefusedCase& c = GetParam();
    StartMeter({});
    const Finished run = Reader(Args(c.args[0], c.args.mid(1)));
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    // No traced reply shows the refusal came before any request reached the meter.
    EXPECT_TRUE(Trace().replies.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Values, ReaderRefusalTest,
    ::testing::Values(
        RefusedCase{"IntervalNan", {"watch", "--interval", "nan"}, "--interval takes 0.01 to 86400 seconds"},
        RefusedCase{"IntervalHuge", {"watch", "--interval", "1e308"}, "--interval takes 0.01 to 86400"},
        RefusedCase{"IntervalZero", {"watch", "--interval", "0"}, "not \"0\"."},
        RefusedCase{"DurationInfinite", {"watch", "--duration", "inf"}, "--duration takes"},
        RefusedCase{"DurationHuge", {"watch", "--duration", "1e16"}, "(10 years)"},
        RefusedCase{"CountHuge", {"watch", "--count", "4294967297"}, "1 to 2147483648"},
        // publish takes the same checks, and says the range in plain numbers.
        RefusedCase{"PublishIntervalNan",
                    {"publish", "--influx", "-", "--interval", "nan"},
                    "--interval takes 0.01 to 86400 seconds, not \"nan\"."},
        RefusedCase{"PublishIntervalTiny", {"publish", "--influx", "-", "--interval", "1e-9"}, "0.01 to 86400 seconds"},
        RefusedCase{"PublishIntervalMilli", {"publish", "--influx", "-", "--interval", "0.001"}, "not \"0.001\"."},
        RefusedCase{
            "PublishIntervalHuge", {"publish", "--influx", "-", "--interval", "1e300"}, "0.01 to 86400 seconds"},
        RefusedCase{"PublishIntervalNegative",
                    {"publish", "--influx", "-", "--interval", "-1"},
                    "--interval takes 0.01 to 86400 seconds, not \"-1\".\n"},
        RefusedCase{"ByteTimeoutTooShort", {"read", "--byte-timeout", "1"}, "--byte-timeout takes a whole number"},
        RefusedCase{"ByteTimeoutTooLong", {"watch", "--byte-timeout", "1001"}, "from 2 to 1000, not \"1001\"."},
        RefusedCase{"ByteTimeoutNotWhole", {"read", "--byte-timeout", "2.5"}, "not \"2.5\"."}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// The refusals show what the file's values reached: the whole --id, and a
// byte timeout checked as on the command line.
TEST_F(ReaderTest, APublishConfigFileTakesTheFormsOfTheCommandLine) {
    // Each case writes publish.ini anew with Truncate, so nothing from the previous case is left
    // in it.
    StartMeter({});
    const struct {
        const char* file;
        const char* said;
    } cases[] = {
        {"id = 1,3-4,99\n", "--id: 99 is no meter address"},
        {"[publish]\nid = 1,2\nbyte-timeout = 1\n", "--byte-timeout takes a whole number"},
    };
    for (const auto& c : cases) {
        QFile config(Path("publish.ini"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write(c.file);
        config.close();
        const Finished run = Reader(Args("publish", {"--config", Path("publish.ini"), "--influx", "-"}));
        EXPECT_EQ(run.status, 2) << c.file << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.file << run.err;
    }
    // Neither file's run may reach the meter.
    EXPECT_TRUE(Trace().replies.empty());
}

TEST_F(ReaderTest, AComNumberNoPortHasIsRefusedNotCutToAnother) {
    // 4294967297 is 2^32 + 1, which a 32-bit wrap would cut to COM1. The 20-digit number overflows
    // even 64 bits, and COM0 lies below the range.
    for (const char* port : {"COM4294967297", "COM99999999999999999999", "COM0"}) {
        const Finished run = Reader({"write", "--port", port, "9", "1200"});
        EXPECT_EQ(run.status, 2) << port;
        EXPECT_NE(run.err.find(std::string("--port ") + port + ": COM ports are numbered 1 to 256."), std::string::npos)
            << run.err;
    }
}

TEST_F(ReaderTest, JsonLinesAppendOnlyToTheirOwnFile) {
    StartMeter({"--baud", "115200"});
    const QStringList args =
        Args("watch", {"--baud", "115200", "--count", "2", "--format", "jsonl", "--output", Path("log.jsonl")});
    ASSERT_EQ(Reader(args).status, 0);
    const Finished again = Reader(args);
    ASSERT_EQ(again.status, 0) << again.err;
    const std::vector<std::string> lines = Lines(FileText(Path("log.jsonl")));
    // Each run adds two readings and a summary line, so two runs give six lines, the first summary
    // third.
    ASSERT_EQ(lines.size(), 6u);  // two readings and a summary, twice
    EXPECT_TRUE(lines[2].starts_with("{\"summary\":{\"start\":\"")) << lines[2];
    EXPECT_NE(lines[2].find("\"readings\":2,"), std::string::npos) << lines[2];

    // Both a JSON line and a CSV line the reader did not write are refused with status 2 and left
    // unchanged.
    for (const char* foreign : {"{\"time\":1}\n", "name,value\r\n"}) {
        QFile other(Path("other.jsonl"));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
        other.write(foreign);
        other.close();
        const Finished refused = Reader(
            Args("watch", {"--baud", "115200", "--count", "1", "--format", "jsonl", "--output", Path("other.jsonl")}));
        EXPECT_EQ(refused.status, 2) << foreign;
        EXPECT_NE(refused.err.find("holds something other"), std::string::npos) << refused.err;
        EXPECT_EQ(FileText(Path("other.jsonl")), foreign);
    }
}

TEST_F(ReaderTest, AJsonLinesFileLeftWithOnlyTheSummaryOfAFailedRunIsStillItsOwn) {
    StartMeter({"--baud", "115200"});
    // No meter answers at address 7, so the run stores no reading, only its summary line.
    const QStringList silent = Args("watch", {"--baud", "115200", "--id", "7", "--retries", "0", "--count", "1",
                                              "--format", "jsonl", "--output", Path("log.jsonl")});
    const Finished failed = Reader(silent);
    ASSERT_EQ(failed.status, 4) << failed.err;  // no meter at address 7
    ASSERT_TRUE(FileText(Path("log.jsonl")).starts_with("{\"summary\":{")) << FileText(Path("log.jsonl"));

    const Finished again =
        Reader(Args("watch", {"--baud", "115200", "--count", "1", "--format", "jsonl", "--output", Path("log.jsonl")}));
    ASSERT_EQ(again.status, 0) << again.err;
    const std::vector<std::string> lines = Lines(FileText(Path("log.jsonl")));
    // The failed run's summary, then the new reading and the new summary: the file was appended
    // to, not refused.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[1].starts_with("{\"time\":\"")) << lines[1];
    EXPECT_TRUE(lines[2].starts_with("{\"summary\":{")) << lines[2];
}

// `watch … | head`: the reader is told the pipe closed, says so and ends with 7, not killed by SIGPIPE.
TEST_F(ReaderTest, AClosedPipeOnStandardOutputIsSaidAndEndsTheWatchWith7) {
    StartMeter({"--baud", "115200"});
    for (const char* format : {"csv", "jsonl"}) {
        // The reader's own status, as bash's PIPESTATUS gives it: 141 when SIGPIPE killed it.
        QProcess reader;
        reader.setProcessEnvironment(InLocale("en_US.UTF-8"));
        // bash gets READER_PATH as $0 and the arguments as $@. head closes the pipe after 10
        // bytes, and PIPESTATUS[0] passes on the reader's own status, so 141 (128 + SIGPIPE's 13)
        // would mean it was killed.
        reader.start("bash",
                     QStringList{"-c", R"("$0" "$@" | head -c 10 >/dev/null; exit "${PIPESTATUS[0]}")", READER_PATH} +
                         Args("watch", {"--baud", "115200", "--interval", "0.05", "--format", format}));
        ASSERT_TRUE(reader.waitForFinished(kRunMs)) << format;
        const std::string err = reader.readAllStandardError().toStdString();
        EXPECT_EQ(reader.exitCode(), 7) << format << err;
        EXPECT_NE(err.find("Could not write to standard output: the program reading it has ended"), std::string::npos)
            << err;
        // The reading that met the closed pipe is counted as not stored.
        EXPECT_NE(err.find("1 reading not stored"), std::string::npos) << err;
    }
}

TEST_F(ReaderTest, SummaryLeavesOutAValueNoMeterGivesAndALineStampedOutsideTheRun) {
    StartMeter({"--baud", "115200"});
    const Finished watch = Reader(Args("watch", {"--baud", "115200", "--count", "8", "--interval", "0.05", "--format",
                                                 "csv", "--output", Path("whole.csv")}));
    ASSERT_EQ(watch.status, 0) << watch.err;
    std::vector<std::string> lines = Lines(FileText(Path("whole.csv")).substr(3));
    // The header and eight readings.
    ASSERT_EQ(lines.size(), 9u);
    // Fields are joined with plain commas and no quoting, so only rows whose fields need none can
    // be rebuilt this way.
    const auto replaceField = [](std::string& line, size_t field, const std::string& text) {
        std::vector<std::string> fields = CsvFields(line);
        fields[field] = text;
        line.clear();
        for (size_t i = 0; i < fields.size(); ++i) line += (i == 0 ? "" : ",") + fields[i];
    };
    replaceField(lines[3], 1 + 0x03, "1e20");                    // a voltage no meter gives
    replaceField(lines[6], 0, "1970-01-01T08:00:00.000+08:00");  // a clock not yet set
    std::string text = kBom;
    // The header's one quoted name keeps its quotes.
    text += FileText(Path("whole.csv")).substr(3, FileText(Path("whole.csv")).find("\r\n") - 3 + 2);
    for (size_t i = 1; i < lines.size(); ++i) text += lines[i] + "\r\n";
    QFile edited(Path("edited.csv"));
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly));
    edited.write(text.data(), static_cast<qint64>(text.size()));
    edited.close();

    const Finished json = Reader({"summary", Path("edited.csv"), "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const QJsonObject summary = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
    // Eight readings less the one with an impossible voltage and the one stamped outside the run
    // leave 6.
    EXPECT_EQ(summary["readings"].toInt(), 6) << json.out;
    EXPECT_EQ(summary["values_out_of_range"].toInt(), 1) << json.out;
    EXPECT_EQ(summary["times_outside_run"].toInt(), 1) << json.out;
    EXPECT_LT(summary["duration_s"].toDouble(), 60) << json.out;
    // The removed 1e20 must not reach the voltage maximum.
    EXPECT_LT(summary["voltage_max"].toDouble(), 1000) << json.out;
    EXPECT_GE(summary["voltage_min"].toDouble(), 0) << json.out;
    const Finished table = Reader({"summary", Path("edited.csv")});
    EXPECT_NE(table.out.find("1 with a value outside the meter's range, 1 with a time outside the run"),
              std::string::npos)
        << table.out;
}

TEST_F(ReaderTest, AWriteEchoedWithAnotherValueIsReadBackAndSaid) {
    // The simulator stores one more than it is asked to.
    StartMeter({"--freeze", "--store-off-by-one"});
    const Finished run = Reader(Args("write", {"0009H", "500"}));
    // The reader reads the register back and finds 501 for 500, so the write ends with status 5
    // and the mismatch is said.
    EXPECT_EQ(run.status, 5) << run.err;
    EXPECT_NE(run.err.find("0009H holds 501, asked 500."), std::string::npos) << run.err;
    const std::vector<TracedWrite> writes = Trace().writes;
    ASSERT_EQ(writes.size(), 1u);  // not sent again
    EXPECT_EQ(writes[0].value, 501);
}

TEST_F(ReaderTest, SummaryOfASplitRunIsTheSummaryOfTheWholeRun) {
    StartMeter({"--baud", "115200"});
    const Finished watch = Reader(Args("watch", {"--baud", "115200", "--count", "12", "--interval", "0.05", "--format",
                                                 "csv", "--output", Path("whole.csv")}));
    ASSERT_EQ(watch.status, 0) << watch.err;
    // Standard error of the watch carries the same table line that summary prints below.
    EXPECT_NE(watch.err.find("Readings:      12, 0 gaps"), std::string::npos) << watch.err;

    // The same run in two files, each with its header.
    const std::vector<std::string> lines = Lines(FileText(Path("whole.csv")).substr(3));
    // part1.csv takes readings 1 to 5 and part2.csv readings 6 to 12, since `to` is exclusive;
    // each file gets the header.
    for (const auto& [name, from, to] : {std::tuple{"part1.csv", 1, 6}, std::tuple{"part2.csv", 6, 13}}) {
        QFile part(Path(name));
        ASSERT_TRUE(part.open(QIODevice::WriteOnly));
        std::string text = kBom + lines[0] + "\r\n";
        for (int i = from; i < to; ++i) text += lines[static_cast<size_t>(i)] + "\r\n";
        part.write(text.data(), static_cast<qint64>(text.size()));
    }
    const Finished whole = Reader({"summary", Path("whole.csv"), "--format", "json"});
    const Finished split = Reader({"summary", Path("part1.csv"), Path("part2.csv"), "--format", "json"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    ASSERT_EQ(split.status, 0) << split.err;
    // The summary of the two parts must be byte for byte the summary of the whole file.
    EXPECT_EQ(split.out, whole.out);
    const QJsonObject summary = QJsonDocument::fromJson(QByteArray::fromStdString(whole.out)).object();
    EXPECT_EQ(summary["readings"].toInt(), 12);
    EXPECT_TRUE(summary["voltage_min"].isDouble());

    const Finished table = Reader({"summary", Path("whole.csv")});
    EXPECT_NE(table.out.find("Readings:      12, 0 gaps"), std::string::npos) << table.out;
    // The simulator's trace is not a CSV of this program, so summary refuses it with status 2.
    const Finished foreign = Reader({"summary", Path("trace")});
    EXPECT_EQ(foreign.status, 2);
    EXPECT_NE(foreign.err.find("is not a recording of this program"), std::string::npos) << foreign.err;
}

TEST_F(ReaderTest, SplitByDayWritesTheDaysFileWithItsHeader) {
    StartMeter({"--baud", "115200"});
    const Finished run = Reader(Args("watch", {"--baud", "115200", "--count", "3", "--interval", "0.05", "--split",
                                               "day", "--output", Path("run.csv")}));
    ASSERT_EQ(run.status, 0) << run.err;
    // With --split day, --output names the files but is never written itself.
    EXPECT_FALSE(QFile::exists(Path("run.csv")));
    // Near midnight the run may span two days' files: every reading is in one of them, once.
    size_t readings = 0;
    for (const QString& name : QDir(dir_.path()).entryList({"run_*.csv"})) {
        const std::string log = FileText(dir_.filePath(name));
        ExpectWholeReadings(log);
        const std::vector<std::string> lines = Lines(log.substr(3));
        for (size_t i = 1; i < lines.size(); ++i) {
            // A time beginning YYYY-MM-DD must sit in run_YYYYMMDD.csv.
            std::string day = lines[i].substr(0, 10);
            std::erase(day, '-');
            EXPECT_EQ(name.toStdString(), "run_" + day + ".csv");
        }
        readings += lines.size() - 1;
    }
    // Three readings across however many day files were written, each counted once.
    EXPECT_EQ(readings, 3u);

    // --split without --output is refused with status 2.
    const Finished alone = Reader(Args("watch", {"--split", "hour"}));
    EXPECT_EQ(alone.status, 2);
    EXPECT_NE(alone.err.find("--split names its files after --output FILE"), std::string::npos) << alone.err;
}

}  // namespace
