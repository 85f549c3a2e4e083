// The trend window: opened from the register table's context menu or with
// Ctrl+T, drawing the ticked registers, and listing the line's traffic.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <regex>

#include "app/qt/register_list.h"
#include "app/qt/text.h"
#include "app/qt/trend_menu.h"
#include "app/qt/trend_chart.h"
#include "app/qt/trend_window.h"
#include "control/pixel_runs.h"
#include "interfaces/control_names.h"
#include "tests/qt/program_fixture.h"
#include "tests/support/chart_parts.h"
#include "tests/support/decoded_replies.h"
#include "tests/support/frames.h"
#include "tests/support/language_scope.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Starts the whole program before each test and drives the register table's context menu with real
// events, reaching the trend window through the main window.
class TrendMenuTest : public ProgramTest {
protected:
    void SetUp() override { Start(); }

    // Sends a mouse context-menu event at (40,40) of the list's viewport, where mouse clicks land.
    // It then waits up to 2 s for the child menu named registerTableMenu to show, and returns it.
    QMenu& OpenMenu() {
        RegisterListView& list = window().RegisterList();
        const QPoint at(40, 40);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list.viewport()->mapToGlobal(at));
        QApplication::sendEvent(list.viewport(), &event);
        auto* menu = list.findChild<QMenu*>("registerTableMenu");
        EXPECT_TRUE(menu != nullptr && QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000));
        return *menu;
    }

    // Clicks the centre of the entry's geometry rather than triggering the action, so the menu's
    // own mouse handling makes the choice. entry indexes the menu's actions: 0 is the trend, 2 the
    // traffic.
    void Choose(QMenu& menu, int entry) {
        QAction* action = menu.actions()[entry];
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
    }

    // The trend window is reached through the main window each time. Tab reads its first
    // QTabWidget, where 0 is the trend and 1 the traffic.
    TrendWindow& Trend() { return TrendWindowOf(window()); }
    int Tab() { return Trend().findChild<QTabWidget*>()->currentIndex(); }
};

TEST_F(TrendMenuTest, TheTablesContextMenuOpensTheTrendAndTheTraffic) {
    const QRect mainGeometry = window().geometry();
    QMenu& menu = OpenMenu();
    std::vector<std::string> entries;
    for (QAction* action : menu.actions()) entries.push_back(action->text().toStdString());
    EXPECT_THAT(entries, ElementsAre("趋势图…", "开始记录…", "通信记录…"));
    EXPECT_TRUE(menu.actions()[1]->isEnabled());
    EXPECT_FALSE(Trend().isVisible());

    // Entry 0 opens the window on its trend tab under the combined title.
    Choose(menu, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Trend().isVisible(); }, 2000));
    EXPECT_EQ(Trend().windowTitle(), "趋势与记录");
    EXPECT_EQ(Tab(), 0);

    Trend().close();  // hides it, ready to come back
    EXPECT_FALSE(Trend().isVisible());
    // Entry 2 reopens the same hidden window on tab 1. The main window's geometry is compared to
    // show that opening it neither moved nor resized the main window.
    Choose(OpenMenu(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Trend().isVisible(); }, 2000));
    EXPECT_EQ(Tab(), 1);
    EXPECT_EQ(window().geometry(), mainGeometry);
}

TEST_F(TrendMenuTest, CtrlTOpensTheTrend) {
    // The shortcut goes to the main window's QWindow handle, so it passes through the platform's
    // key delivery rather than being sent to one widget.
    QTest::keyClick(window().windowHandle(), Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Trend().isVisible(); }, 2000));
    EXPECT_EQ(Tab(), 0);
}

// A stray edit halts auto-refresh, and with it a recording: the trend
// window's status says so from the edit's start to its read-back.
TEST_F(TrendMenuTest, TheStatusSaysWhileAnEditHoldsAutoRefresh) {
    // The held text is checked in Chinese, so the language is fixed for this test.
    LanguageScope chinese{Language::Chinese};
    const std::string held = "自动刷新因编辑暂停";
    auto* status = Trend().findChild<QLabel*>("recordingStatus");
    const auto says = [status] { return ToUtf8(status->text()); };
    // Fifty rows titled 00100 give auto-refresh rows to read and row 4 to edit.
    for (int row = 0; row < 50; ++row) window().InsertRow(control::kRegisterList, row, "00100");
    Click(control::kAutoRefreshBox);
    ASSERT_TRUE(window().Checked(control::kAutoRefreshBox));
    const std::string before = says();  // the recording's status alone
    EXPECT_THAT(before, Not(HasSubstr(held)));

    RegisterListView& list = window().RegisterList();
    list.setFocus();
    // F2 on row 4 opens its editor, which takes focus. While it is open, the held line sits above
    // the unchanged recording status.
    list.setCurrentIndex(list.model()->index(4, 0));
    QTest::keyClick(&list, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(says(), held + "\n" + before);

    // Nothing typed: the edit ends without a write, and the read-back starts auto-refresh again.
    QTest::keyClick(editor, Qt::Key_Escape);
    // Polls up to 5 s for the status to return to exactly its text before the edit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return says() == before; }, 5000)) << says();
}

// The platform turns the context-menu key into a context-menu event for the
// focused widget, the list itself rather than its viewport.
TEST_F(TrendMenuTest, TheContextMenuKeyOpensTheMenu) {
    RegisterListView& list = window().RegisterList();
    list.setFocus();
    // A keyboard-reason event sent to the list itself, unlike OpenMenu's mouse event to the
    // viewport. Both must bring up the same named menu.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(10, 10), list.mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(&list, &event);
    auto* menu = list.findChild<QMenu*>("registerTableMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000));
}

// The window as a Chinese user sees it.
class TrendWindowTest : public testing::Test {
protected:
    // A trend window with no parent, shown on its trend tab and waited for until exposed, because
    // grabs and mouse moves need it on screen.
    TrendWindowTest() : window_(nullptr) {
        window_.ShowTrend();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }

    // One discharging reply a second at times 1000, 1001, … up to 1000 + seconds - 1. The s-th
    // reply decodes PackDischarging(s) with the built-in map, so Feed(120) ends at 1119 with step
    // 119.
    void Feed(int seconds) {
        for (int s = 0; s < seconds; ++s) window_.AddReply(1000.0 + s, DecodeWithBuiltInMap(PackDischarging(s)));
    }

    // Returns the first row of registerTicks whose text starts with the given address, such as
    // "0003H". A miss records a failure and returns null.
    QListWidgetItem* Tick(const QString& startingWith) {
        auto* ticks = window_.findChild<QListWidget*>("registerTicks");
        for (int row = 0; row < ticks->count(); ++row) {
            if (ticks->item(row)->text().startsWith(startingWith)) return ticks->item(row);
        }
        ADD_FAILURE() << "no tick for " << startingWith.toStdString();
        return nullptr;
    }

    // Ticks or unticks with the space bar, as a user at the keyboard does.
    void Toggle(QListWidgetItem* item) {
        // Focus and current item are set first, since the space key acts on the current item of
        // the focused list.
        auto* ticks = window_.findChild<QListWidget*>("registerTicks");
        ticks->setFocus();
        ticks->setCurrentItem(item);
        QTest::keyClick(ticks, Qt::Key_Space);
    }

    // Declared before window_, so the language is set before the window is built and restored only
    // after it is destroyed.
    LanguageScope chinese_{Language::Chinese};
    TrendWindow window_;
};

// By default 0003H, 0004H, 0007H and 000BH are ticked. Ticking 0005H inserts its series in address
// order, as the third of five, with the units in the same order.
TEST_F(TrendWindowTest, TickingARegisterAddsItsSeries) {
    Feed(120);
    EXPECT_THAT(Addresses(window_.CurrentChart()), ElementsAre(0x03, 0x04, 0x07, 0x0B));
    EXPECT_EQ(Tick("0003H")->text(), "0003H 当前电压值 (V)");
    EXPECT_EQ(Tick("0003H")->checkState(), Qt::Checked);
    QListWidgetItem* temperature = Tick("0005H");
    ASSERT_NE(temperature, nullptr);
    EXPECT_EQ(temperature->checkState(), Qt::Unchecked);

    Toggle(temperature);
    EXPECT_EQ(temperature->checkState(), Qt::Checked);
    const Chart chart = window_.CurrentChart();
    EXPECT_THAT(Addresses(chart), ElementsAre(0x03, 0x04, 0x05, 0x07, 0x0B));
    EXPECT_THAT(Units(chart), ElementsAre("V", "A", "℃", "Ah", "%"));
    ASSERT_FALSE(chart.series[2].columns.empty());
    EXPECT_EQ(chart.series[2].columns.back().column, chart.width - 1);  // the newest at the right edge

    Toggle(Tick("0003H"));
    EXPECT_THAT(Addresses(window_.CurrentChart()), ElementsAre(0x04, 0x05, 0x07, 0x0B));
}

// The default span is the ten-minute entry, 600 s wide; entry 0 is 60 s.
TEST_F(TrendWindowTest, TheSpanAndThePauseChangeTheTimesShown) {
    Feed(900);
    auto* span = window_.findChild<QComboBox*>("timeSpan");
    EXPECT_EQ(span->currentText(), "最近 10 分钟");
    EXPECT_DOUBLE_EQ(window_.CurrentChart().time.to - window_.CurrentChart().time.from, 600);
    span->setCurrentIndex(0);
    EXPECT_DOUBLE_EQ(window_.CurrentChart().time.to - window_.CurrentChart().time.from, 60);

    const double end = window_.CurrentChart().time.to;
    // While paused, a reply at 2000 leaves the end where it was. After resuming, the end moves by
    // 1000 - 899 = 101. That fits an end that follows the newest reply, from 1899 (1000 + 899) to
    // 2000.
    QTest::mouseClick(window_.findChild<QPushButton*>("pause"), Qt::LeftButton);
    window_.AddReply(2000, DecodeWithBuiltInMap(PackDischarging(1000)));
    EXPECT_EQ(window_.CurrentChart().time.to, end);
    QTest::mouseClick(window_.findChild<QPushButton*>("pause"), Qt::LeftButton);
    EXPECT_EQ(window_.CurrentChart().time.to, end + 1000 - 899);
}

// left + width is the right edge, the newest reply at 1119. The expected texts decode
// PackDischarging(119) again, where rows 3 and 11 are 0003H and 000BH.
TEST_F(TrendWindowTest, ThePointerReadsTheValuesUnderIt) {
    Feed(120);
    auto* chart = window_.findChild<QWidget*>("trendChart");
    const Chart geometry = window_.CurrentChart();
    QTest::mouseMove(chart, QPoint(geometry.left + geometry.width, geometry.top + 20));  // the right edge
    auto* readout = window_.findChild<QLabel*>("hoverReadout");
    EXPECT_TRUE(QTest::qWaitFor([readout] { return readout->text().contains("0003H"); }, 2000))
        << readout->text().toStdString();
    const DecodedReply last = DecodeWithBuiltInMap(PackDischarging(119));
    EXPECT_THAT(readout->text().toStdString(), HasSubstr("0003H " + last.rows[3].reading->numberText + " V"));
    EXPECT_THAT(readout->text().toStdString(), HasSubstr("000BH " + last.rows[11].reading->numberText + " %"));
}

// Readings for a minute, then none for nine, then one: between them the
// pointer's time has no reading, and the read-out says so rather than show
// the nearest one under that time.
TEST_F(TrendWindowTest, ThePointerReadsNothingWhereThereWereNoReadings) {
    // Sixty replies from 1000 to 1059, then one at 1600, so the chart spans 1000 to 1600. Its
    // middle, at time 1300, lies in the 541 s gap with no reading.
    Feed(60);
    window_.AddReply(1600.0, DecodeWithBuiltInMap(PackDischarging(600)));
    auto* chart = window_.findChild<QWidget*>("trendChart");
    auto* readout = window_.findChild<QLabel*>("hoverReadout");
    const Chart geometry = window_.CurrentChart();
    ASSERT_DOUBLE_EQ(geometry.time.from, 1000);

    QTest::mouseMove(chart, QPoint(geometry.left + geometry.width / 2, geometry.top + 20));  // 13:05 of the window
    EXPECT_TRUE(QTest::qWaitFor([readout] { return readout->text().contains("0003H"); }, 2000));
    EXPECT_THAT(readout->text().toStdString(), HasSubstr("0003H 无读数"));
    EXPECT_THAT(readout->text().toStdString(), HasSubstr("000BH 无读数"));

    // The right edge is 1600, the lone last reply, so the read-out shows its decoded value again.
    QTest::mouseMove(chart, QPoint(geometry.left + geometry.width, geometry.top + 20));
    const DecodedReply last = DecodeWithBuiltInMap(PackDischarging(600));
    EXPECT_TRUE(QTest::qWaitFor([readout] { return !readout->text().contains("无读数"); }, 2000))
        << readout->text().toStdString();
    EXPECT_THAT(readout->text().toStdString(), HasSubstr("0003H " + last.rows[3].reading->numberText + " V"));
}

class TrendPaintTest : public TrendWindowTest {
protected:
    // Only the voltage drawn, over the span chosen.
    void DrawVoltageOnly(int span) {
        // Unticks the other three default registers, so only 0003H is drawn.
        for (const char* other : {"0004H", "0007H", "000BH"}) Toggle(Tick(other));
        window_.findChild<QComboBox*>("timeSpan")->setCurrentIndex(span);
        // PixelRuns works out, from the chart alone, the rows each column should fill. The grabbed
        // widget image is then checked against those runs.
        chart_ = window_.CurrentChart();
        ASSERT_EQ(chart_.series.size(), 1U);
        runs_ = PixelRuns(chart_, chart_.series[0]);
        image_ = window_.findChild<QWidget*>("trendChart")->grab().toImage();
    }

    // column and row are relative to the plot area, offset by chart_.left and chart_.top. A pixel
    // counts only if it is exactly the voltage series colour.
    bool Painted(int column, int row) const {
        return image_.pixelColor(chart_.left + column, chart_.top + row) == SeriesColour(0x03);
    }

    Chart chart_;
    std::vector<PixelRun> runs_;
    QImage image_;
};

TEST_F(TrendPaintTest, EachColumnShowsItsRunOfRowsAndNothingAboveOrBelow) {
    Feed(3000);
    // With 3000 readings over the full span, each column holds several readings and gets exactly
    // one run. So there are as many runs as the chart is wide.
    DrawVoltageOnly(3);  // all of it: more readings than columns
    ASSERT_EQ(runs_.size(), static_cast<size_t>(chart_.width));
    for (const PixelRun& run : runs_) {
        // Every row of the run is painted. The pixels just above and below are not, except where
        // the run touches the plot's top or bottom edge.
        for (int row = run.top; row <= run.bottom; ++row) ASSERT_TRUE(Painted(run.column, row)) << run.column;
        if (run.top > 0) {
            ASSERT_FALSE(Painted(run.column, run.top - 1)) << run.column;
        }
        if (run.bottom < chart_.height - 1) {
            ASSERT_FALSE(Painted(run.column, run.bottom + 1)) << run.column;
        }
    }
}

TEST_F(TrendPaintTest, ALineJoinsColumnsWithNoReadingsBetweenThem) {
    Feed(60);
    // Sixty readings over the full width leave gaps between runs. Wherever two neighbouring runs
    // are two or more columns apart, the column midway must hold a painted pixel of the joining
    // line. For runs at columns 10 and 26, column 18 is checked. More than ten gaps must occur, so
    // this case really comes up.
    DrawVoltageOnly(3);  // all of it: fewer readings than columns
    int gaps = 0;
    for (size_t i = 1; i < runs_.size(); ++i) {
        if (runs_[i].column - runs_[i - 1].column < 2) continue;
        ++gaps;
        const int between = (runs_[i].column + runs_[i - 1].column) / 2;
        bool crossed = false;
        for (int row = 0; row < chart_.height; ++row) crossed = crossed || Painted(between, row);
        EXPECT_TRUE(crossed) << "nothing drawn in column " << between;
    }
    EXPECT_GT(gaps, 10);
}

// The display texts of one model column, from the top row down.
std::vector<std::string> Column(QAbstractItemModel& model, int column) {
    std::vector<std::string> texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts.push_back(model.index(row, column).data().toString().toStdString());
    return texts;
}

TEST_F(TrendWindowTest, TheTrafficListShowsEachFrameWithItsVerdict) {
    // A real reply, the same reply with one bit flipped and marked Damaged, and a third request
    // that MarkUnanswered turns into a timeout. That is five rows in all.
    Bytes reply = ReadReply(PackInUse());
    Bytes damaged = reply;
    damaged[10] ^= 0x40;  // a bit flipped on the line
    window_.AddSent(1000, kReadRequestAddress1);
    window_.AddReceived(1120, reply, ReplyVerdict::Good);
    window_.AddSent(4000, kReadRequestAddress1);
    window_.AddReceived(4130, damaged, ReplyVerdict::Damaged);
    window_.AddSent(7000, kReadRequestAddress1);
    window_.MarkUnanswered();
    window_.ShowTraffic();

    QAbstractItemModel& rows = *window_.findChild<QTreeView*>("trafficList")->model();
    EXPECT_THAT(Column(rows, 1), ElementsAre("发送", "接收", "发送", "接收", "发送"));
    EXPECT_THAT(Column(rows, 2), ElementsAre("请求", "正常应答", "请求", "校验错误", "无应答（超时）"));
    // The bytes column is upper-case hex, space-separated, exactly as sent.
    EXPECT_EQ(Column(rows, 3)[0], "01 03 00 00 00 32 C4 1F");
    // Times are given in milliseconds, so 1120 is shown as second 01 and 120 ms.
    EXPECT_THAT(Column(rows, 0)[1], testing::EndsWith(":01.120"));

    QTest::mouseClick(window_.findChild<QPushButton*>("copyTraffic"), Qt::LeftButton);
    const QString copied = QApplication::clipboard()->text();
    // The five rows copy as five tab-separated lines, each ending in a newline.
    EXPECT_EQ(copied.count('\n'), 5);
    EXPECT_THAT(copied.toStdString(), HasSubstr("\t接收\t校验错误\t01 03 64"));

    QTemporaryDir folder;
    const QString path = folder.filePath("traffic.txt");
    EXPECT_EQ(window_.SaveTraffic(path), "");
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const std::string file = saved.readAll().toStdString();
    // The saved file begins with a UTF-8 byte order mark and a tab-separated title line ending in
    // CRLF.
    const std::string header = "\xEF\xBB\xBF时间\t方向\t判定\t字节（十六进制）\r\n";
    ASSERT_THAT(file, StartsWith(header)) << "a BOM and the column titles";
    // The copied lines, each with its date and Windows' line end.
    const std::string undated =
        std::regex_replace(file.substr(header.size()), std::regex("(^|\n)\\d{4}-\\d{2}-\\d{2} "), "$1");
    // Dropping the date that opens each line and turning CRLF into LF must give back the clipboard
    // text exactly. Twelve CRs, the title's one plus five rows, show that every line ends in CRLF.
    EXPECT_EQ(std::regex_replace(undated, std::regex("\r\n"), "\n"), copied.toStdString());
    EXPECT_EQ(std::count(file.begin(), file.end(), '\r'), 1 + 5);
    // A path inside a missing folder returns a message asking for another folder or name, instead
    // of the empty string of success.
    EXPECT_THAT(window_.SaveTraffic(folder.filePath("no such folder/traffic.txt")).toStdString(),
                HasSubstr("请换一个文件夹或文件名再试"));
}

// The list shows the latest frames whenever it comes into sight, follows new
// ones while scrolled to its end, and stays where the user scrolled back to.
TEST_F(TrendWindowTest, TheTrafficListFollowsNewFramesUnlessScrolledBack) {
    auto* list = window_.findChild<QTreeView*>("trafficList");
    // True when the last row's rectangle overlaps the visible part of the viewport.
    const auto lastRowShown = [list] {
        const QModelIndex last = list->model()->index(list->model()->rowCount() - 1, 0);
        return list->viewport()->rect().intersects(list->visualRect(last));
    };
    // 300 frames arrive while the window is hidden; ShowTraffic must bring the newest into view.
    window_.hide();
    for (int i = 0; i < 300; ++i) window_.AddSent(1000 + i, kReadRequestAddress1);
    window_.ShowTraffic();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    EXPECT_TRUE(QTest::qWaitFor(lastRowShown, 2000)) << "reopened, it shows the latest frame";

    window_.AddSent(2000, kReadRequestAddress1);
    EXPECT_TRUE(QTest::qWaitFor(lastRowShown, 2000)) << "at its end, it follows";

    // scrollToTop moves the list away from its end, so the next frame must leave the scroll bar at
    // 0.
    list->scrollToTop();
    window_.AddSent(2001, kReadRequestAddress1);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->verticalScrollBar()->value(), 0) << "scrolled back, it stays";
    EXPECT_FALSE(lastRowShown());

    // Tab 0 takes the list out of sight. The frame added then must be scrolled to when tab 1
    // returns.
    window_.findChild<QTabWidget*>()->setCurrentIndex(0);
    window_.AddSent(2002, kReadRequestAddress1);
    window_.findChild<QTabWidget*>()->setCurrentIndex(1);
    EXPECT_TRUE(QTest::qWaitFor(lastRowShown, 2000)) << "back on its tab, it shows the latest frame";
}

// Out of sight the list hears of no frame; when it comes back it holds the
// latest ones and a row the user chose is still the same frame.
TEST_F(TrendWindowTest, TheTrafficListCatchesUpWhenItComesIntoSight) {
    auto* list = window_.findChild<QTreeView*>("trafficList");
    QAbstractItemModel& rows = *list->model();
    for (int i = 0; i < 10; ++i) window_.AddSent(1000 + i, kReadRequestAddress1);
    window_.ShowTraffic();
    // Row 9 is the frame at 1009 ms.
    list->setCurrentIndex(rows.index(9, 0));
    window_.hide();
    // 495 more frames, 505 in all, then the newest marked unanswered, all while hidden.
    for (int i = 10; i < 505; ++i) window_.AddSent(1000 + i, kReadRequestAddress1);
    window_.MarkUnanswered();
    EXPECT_EQ(rows.rowCount(), 10) << "hidden, the list was told of nothing";

    window_.ShowTraffic();
    // The list holds 500 frames, so five of 505 are dropped, 1000 to 1004. The chosen frame at
    // 1009 moves from row 9 to row 4 and stays current.
    ASSERT_EQ(rows.rowCount(), 500);
    EXPECT_THAT(Column(rows, 0).front(), testing::EndsWith(":01.005")) << "the five oldest dropped";
    EXPECT_THAT(Column(rows, 0).back(), testing::EndsWith(":01.504"));
    EXPECT_EQ(Column(rows, 2).back(), "无应答（超时）");
    EXPECT_EQ(list->currentIndex().row(), 4);
    EXPECT_THAT(list->currentIndex().data().toString().toStdString(), testing::EndsWith(":01.009"));
}

// Each frame gets the local time of its own instant, either side of a
// daylight-saving change, in a zone the next reply brings in.
TEST_F(TrendWindowTest, EachFrameGetsTheLocalTimeOfItsInstant) {
    // TZ is saved and restored by hand, with tzset after the restore, because the process
    // environment outlives this test.
    const QByteArray zone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "UTC0");
    tzset();
    // Frame 0 ms is added under UTC and must keep 00:00:00.000.
    window_.AddSent(0, kReadRequestAddress1);
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");  // rules alone: no zone files needed
    // No tzset follows this change. The reply is what brings the new zone in, so only the frames
    // after it use the CET rules.
    window_.AddReply(1000.0, DecodeWithBuiltInMap(PackDischarging(0)));
    const std::int64_t change = 1774746000;  // 2026-03-29 01:00:00 UTC
    // Frames take milliseconds. One second before the change is 00:59:59 UTC, 01:59:59 in CET. At
    // the change the clocks show 03:00:00 CEST, so two frames one second apart read an hour and a
    // second apart.
    window_.AddSent((change - 1) * 1000, kReadRequestAddress1);
    window_.AddSent(change * 1000, kReadRequestAddress1);
    window_.ShowTraffic();
    const std::vector<std::string> times = Column(*window_.findChild<QTreeView*>("trafficList")->model(), 0);
    // Restored before the checks run, so a failed expectation cannot leave the zone changed.
    if (hadZone)
        qputenv("TZ", zone);
    else
        qunsetenv("TZ");
    tzset();
    EXPECT_THAT(times, ElementsAre(testing::EndsWith("00:00:00.000"), testing::EndsWith("01:59:59.000"),
                                   testing::EndsWith("03:00:00.000")));
}

}  // namespace
