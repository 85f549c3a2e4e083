// Recording from the register table's menu: the file it writes from the
// replies shown, the entry that starts and stops it, and where it shows.
#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "app/qt/recording_menu.h"
#include "app/qt/text.h"
#include "app/qt/trend_menu.h"
#include "app/qt/trend_window.h"
#include "control/reading_csv.h"
#include "interfaces/control_names.h"
#include "registers/register_map.h"
#include "tests/qt/program_fixture.h"
#include "tests/support/decoded_replies.h"
#include "tests/support/language_scope.h"

namespace {

// The UTF-8 byte order mark a recording file starts with, ahead of the header.
const std::string kBom = "\xEF\xBB\xBF";

// Empty when the file cannot be opened, so a missing file reads as empty text.
std::string FileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

std::string BuiltInHeader() { return CsvHeader(BuiltInRegisterMap()); }

// The line without its time, which is the first field.
std::string AfterTheTime(const std::string& line) { return line.substr(line.find(',')); }

// The texts as a Chinese user reads them.
class RecordingMenuTest : public ProgramTest {
protected:
    // Constructed before SetUp starts the program, so the window is built with Chinese texts,
    // which the status, entry and tool tip checks below expect.
    LanguageScope chinese_{Language::Chinese};
    void SetUp() override { Start(); }

    // Returns the reason RecordTo gives; the tests take an empty string as a started recording.
    std::string Record(const QString& path) {
        return RecordTo(window(), program().host(), program().recording(), ToUtf8(path));
    }
    // A reply shown in the register list, as the core tells its listeners.
    void Show(int second) {
        // The reply for `second` is stamped at_ plus that many seconds and decoded from
        // PackDischarging(second), so each call differs in both time and values.
        program().host().listeners.shown(at_ + std::chrono::seconds(second),
                                         DecodeWithBuiltInMap(PackDischarging(second)));
    }
    // One action both starts and stops recording; its text tells which it will do next.
    QAction& Entry() { return *window().findChild<QAction*>("recordAction"); }
    std::string Status() { return ToUtf8(TrendWindowOf(window()).findChild<QLabel*>("recordingStatus")->text()); }
    std::string LampToolTip() { return ToUtf8(window().Control<QWidget>(control::kLamp).toolTip()); }

    QTemporaryDir dir_;
    // A fixed instant, so expected times and the split file's day name follow from it.
    const TimePoint at_ = std::chrono::system_clock::time_point(std::chrono::milliseconds(1'797'200'090'123));
};

TEST_F(RecordingMenuTest, EachReplyShownIsALineOfTheReadersFormatWhileRecording) {
    const QString path = dir_.filePath("run.csv");
    Show(0);  // before recording: the trend only
    // Recording starts after Show(0), so only the replies of seconds 1 and 2 belong in the file.
    ASSERT_EQ(Record(path), "");
    Show(1);
    Show(2);

    const std::string text = FileText(path);
    const std::string header = BuiltInHeader();
    // The header carries its own line end, so what follows it starts with the first reading.
    ASSERT_TRUE(text.starts_with(kBom + header)) << text.substr(0, 200);
    // CsvLine gets no time here, so only the fields after the first comma are compared.
    const std::string line1 = CsvLine({}, DecodeWithBuiltInMap(PackDischarging(1)));
    const std::string line2 = CsvLine({}, DecodeWithBuiltInMap(PackDischarging(2)));
    const std::string rest = text.substr(kBom.size() + header.size());
    // Lines end in CRLF: end1 + 2 keeps the CRLF with line one and starts line two after it.
    const size_t end1 = rest.find("\r\n");
    ASSERT_NE(end1, std::string::npos) << rest;
    EXPECT_EQ(AfterTheTime(rest.substr(0, end1 + 2)), AfterTheTime(line1));
    EXPECT_EQ(AfterTheTime(rest.substr(end1 + 2)), AfterTheTime(line2));
    // The time is the reply's, in local time to the millisecond.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(1'797'200'091'123);
    // 1'797'200'091'123 is at_ plus 1000 ms, the time Show(1) stamps on the first recorded reply.
    EXPECT_TRUE(rest.starts_with(ToUtf8(local.toString("yyyy-MM-dd'T'HH:mm:ss.zzz")))) << rest.substr(0, 40);

    // The status must name the file and carry the line count 2.
    EXPECT_NE(Status().find(ToUtf8(path)), std::string::npos) << Status();
    EXPECT_NE(Status().find("已写 2 行"), std::string::npos) << Status();
    EXPECT_GT(TrendWindowOf(window()).findChild<QListWidget*>("registerTicks")->count(), 0) << "the trend is fed too";
}

TEST_F(RecordingMenuTest, ASplitRecordingWritesTheDaysFileAndTheStatusSumsUpTheRun) {
    const QString path = dir_.filePath("run.csv");
    // With SplitBy::Day the path is a base name: lines go to run_<yyyyMMdd>.csv, the day taken
    // from the reply's local time, and run.csv itself is not created.
    ASSERT_EQ(RecordTo(window(), program().host(), program().recording(), ToUtf8(path), SplitBy::Day), "");
    Show(1);
    Show(2);
    const QString day = QDateTime::fromMSecsSinceEpoch(1'797'200'091'123).toString("yyyyMMdd");
    const std::string text = FileText(dir_.filePath("run_" + day + ".csv"));
    EXPECT_TRUE(text.starts_with(kBom + BuiltInHeader())) << text.substr(0, 100);
    // Three newlines: the header's, then one for each of the two replies.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_NE(Status().find("2 个读数，中断 0 处"), std::string::npos) << Status();
}

TEST_F(RecordingMenuTest, TheEntryStopsWhatItStartedAndTheLampSaysWhileItIsOn) {
    const QString path = dir_.filePath("run.csv");
    // Before recording the entry offers to start; once Record succeeds it offers to stop.
    EXPECT_EQ(ToUtf8(Entry().text()), "开始记录…");
    ASSERT_EQ(Record(path), "");
    EXPECT_EQ(ToUtf8(Entry().text()), "停止记录");
    // Right after starting, the lamp's tool tip names the path with a count of zero lines.
    EXPECT_NE(LampToolTip().find("正在记录到 " + ToUtf8(path) + "：0 行。"), std::string::npos) << LampToolTip();

    Show(1);
    Entry().trigger();  // stops: no dialog on the way out
    EXPECT_EQ(ToUtf8(Entry().text()), "开始记录…");
    EXPECT_EQ(LampToolTip().find("记录"), std::string::npos) << LampToolTip();
    EXPECT_EQ(Status(), "没有在记录");
    const std::string stopped = FileText(path);
    // A reply after the stop must leave the file byte for byte as it was.
    Show(2);
    EXPECT_EQ(FileText(path), stopped) << "a reply after the stop was recorded";
}

TEST_F(RecordingMenuTest, ARefusedFileOrAFailedWriteIsSaidAndTheEntryStartsAgain) {
    const QString other = dir_.filePath("notes.csv");
    // An existing file with other content must be refused with a reason and left untouched, and
    // the entry stays ready to start.
    QFile notes(other);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("name,value\r\n");
    notes.close();
    const std::string reason = Record(other);
    EXPECT_NE(reason.find("请换一个新文件名"), std::string::npos) << reason;
    EXPECT_EQ(ToUtf8(Entry().text()), "开始记录…");
    EXPECT_EQ(FileText(other), "name,value\r\n");

    ASSERT_TRUE(QDir(dir_.path()).mkdir("gone"));
    ASSERT_EQ(Record(dir_.filePath("gone/run.csv")), "");
    Show(1);
    // The directory goes after one line was written, so writing the second reply fails and
    // recording stops itself with a reason in the status.
    ASSERT_TRUE(QDir(dir_.filePath("gone")).removeRecursively());
    Show(2);
    EXPECT_TRUE(Status().starts_with("记录已停止：")) << Status();
    // The stop reason carries the count of the one line written before the failure.
    EXPECT_NE(Status().find("在写了 1 行后被删除"), std::string::npos) << Status();
    EXPECT_EQ(ToUtf8(Entry().text()), "开始记录…");
}

TEST_F(RecordingMenuTest, FramesSentReceivedAndUnansweredReachTheTrafficList) {
    const Bytes request{0x01, 0x03, 0x00, 0x00, 0x00, 0x32, 0xC4, 0x1F};
    const Bytes reply = ReadReply(PackInUse());
    Host& host = program().host();
    // Two requests and one good reply make three rows once the list is shown.
    host.listeners.sent(at_, request);
    host.listeners.received(at_, reply, ReplyVerdict::Good);
    host.listeners.sent(at_, request);
    TrendWindowOf(window()).ShowTraffic();  // out of sight the list is told of no frame
    auto* list = TrendWindowOf(window()).findChild<QTreeView*>("trafficList");
    const int rows = list->model()->rowCount();
    ASSERT_EQ(rows, 3);
    // The last row's cells are kept so that the unanswered mark shows as a change in any column,
    // whichever one carries it.
    std::vector<QString> before;
    for (int column = 0; column < list->model()->columnCount(); ++column) {
        before.push_back(list->model()->index(rows - 1, column).data().toString());
    }
    // The call carries no frame; the test expects it to mark the most recent request, row rows -
    // 1.
    host.listeners.unanswered(at_);
    bool marked = false;
    for (int column = 0; column < list->model()->columnCount(); ++column) {
        marked = marked || list->model()->index(rows - 1, column).data().toString() != before[size_t(column)];
    }
    EXPECT_TRUE(marked) << "the last request was not marked unanswered";
}

}  // namespace
