// The trend window of the Windows program on real controls: opened from the
// register table's context menu and with Ctrl+T, drawing the ticked
// registers, listing the line's traffic as the core reports it, and showing
// the recording.
#include "app/win32/trend_window.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/win32/line_feed.h"
#include "app/win32/recording_menu.h"
#include "app/win32/traffic_list.h"
#include "app/win32/trend_menu.h"
#include "control/recording.h"
#include "tests/support/decoded_replies.h"
#include "tests/support/language_scope.h"
#include "tests/win32/main_window_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace control;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Keeps the chart's series order, so ElementsAre checks both which registers are drawn and that
// they come in address order.
std::vector<int> Addresses(const Chart& chart) {
    std::vector<int> addresses;
    for (const DrawnSeries& series : chart.series) addresses.push_back(series.address);
    return addresses;
}

// Reads at most 1023 characters, because the zeroed buffer of 1024 keeps room for the terminator.
// A longer text is cut, and a failed call gives "".
std::string WindowText(HWND window) {
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, 1024);
    return Narrow(text);
}

// Gives one text per row of the list, top to bottom, read through CellText. An empty list gives an
// empty vector.
std::vector<std::string> Column(HWND list, int column) {
    std::vector<std::string> texts;
    const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < rows; ++row) texts.push_back(CellText(list, row, column));
    return texts;
}

// Gives "" when the clipboard cannot be opened or holds no CF_UNICODETEXT. The handle is locked
// only long enough to copy its text. Once opened, the clipboard is closed on both paths, so later
// copies in the same run are not blocked.
std::string ClipboardText() {
    std::string text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        text = Narrow(static_cast<const wchar_t*>(GlobalLock(data)));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

// Reads in binary so that CR LF pairs and a leading BOM come back unchanged, which the
// byte-for-byte comparison of the saved traffic file needs.
std::string FileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The entries of the popup menu that is open now; the menu is closed again.
std::vector<std::string>* openMenuEntries = nullptr;

// SendMessageW with WM_CONTEXTMENU does not return while the menu is open, so this thread timer,
// fired from the menu's own message loop, reads the menu. Until a visible popup of the system menu
// class appears it returns and waits for the next tick. Then it kills itself so the entries are
// read only once and appends each entry's text by position to openMenuEntries, which must be set
// first. EndMenu then closes the menu, which lets the test's SendMessageW return.
void CALLBACK ReadOpenMenu(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND popup = FindWindowW(L"#32768", nullptr);
    if (popup == nullptr || !IsWindowVisible(popup)) return;
    KillTimer(nullptr, timer);
    auto menu = reinterpret_cast<HMENU>(SendMessageW(popup, 0x01E1 /* MN_GETHMENU */, 0, 0));
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[128] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
        openMenuEntries->push_back(Narrow(text));
    }
    EndMenu();
}

// The window as a Chinese user sees it.
class TrendWindowTest : public MainWindowTest {
protected:
    // The first member of the fixture, so Chinese is in force while the trend window, the
    // recording and the parts are built and through SetUp and every test. This is why the expected
    // texts below are Chinese.
    LanguageScope chinese_{Language::Chinese};

    void SetUp() override {
        FeedLineListeners(host, trend, recording);  // as the program does, before the frame runs its first event
        MainWindowTest::SetUp();
        InstallTrendWindow(frame, parts);
    }

    // Sends the command the way a menu choice arrives: notification code 0 and no control handle.
    // The frame therefore handles it on the same path as a chosen menu entry.
    void Command(UINT command) { SendMessageW(frame, WM_COMMAND, MAKEWPARAM(command, 0), 0); }
    // Tab 0 holds the chart and tab 1 the traffic list, as the tests below check.
    int Tab() const { return static_cast<int>(SendMessageW(trend.Control(TrendControl::Tabs), TCM_GETCURSEL, 0, 0)); }
    HWND Ticks() const { return trend.Control(TrendControl::Ticks); }
    HWND Traffic() const { return trend.Control(TrendControl::Traffic); }

    // Replies shown one a second, as the core tells its listeners.
    void Show(int seconds) {
        // Reply s is PackDischarging(s), stamped at + s seconds. Show(120) therefore ends with
        // PackDischarging(119) at at + 119 s, the value the pointer test reads at the right edge.
        for (int s = 0; s < seconds; ++s)
            host.listeners.shown(at + std::chrono::seconds(s), DecodeWithBuiltInMap(PackDischarging(s)));
    }

    // Matches rows by lParam, which holds the register address, not by position. It gives -1 when
    // no row has that address, so callers assert it is not negative before using it.
    int TickRow(int address) const {
        const int rows = static_cast<int>(SendMessageW(Ticks(), LVM_GETITEMCOUNT, 0, 0));
        for (int row = 0; row < rows; ++row) {
            LVITEMW item{};
            item.mask = LVIF_PARAM;
            item.iItem = row;
            SendMessageW(Ticks(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
            if (item.lParam == address) return row;
        }
        return -1;
    }

    Recording recording;
    TrendWindow trend;
    TrendParts parts{window, host, trend, recording};
    // A fixed instant, so the stamps do not follow the machine's clock. The traffic test checks
    // only the length of a time text, not its digits.
    const TimePoint at = std::chrono::system_clock::time_point(std::chrono::milliseconds(1'797'200'090'123));
};

// Both ways must give the same three entries, including the accelerator text after the tab.
// Choosing none of them must leave the trend window hidden, since EndMenu dismisses the menu
// without a command.
TEST_F(TrendWindowTest, TheTablesContextMenuOffersItsEntriesByPointerAndByKeyboard) {
    struct Way {
        const char* name;
        LPARAM position;  // screen coordinates, or -1, -1 for the context-menu key and Shift+F10
    };
    RECT list{};
    GetWindowRect(List(), &list);
    for (const Way way : {Way{"right click", MAKELPARAM(list.left + 40, list.top + 40)}, Way{"keyboard", -1}}) {
        SCOPED_TRACE(way.name);
        std::vector<std::string> entries;
        openMenuEntries = &entries;
        // Armed before the blocking SendMessageW because only the timer can read and close the
        // menu. If no menu opens, KillTimer below stops it, and the empty entries fail the
        // expectation.
        const UINT_PTR timer = SetTimer(nullptr, 0, 20, ReadOpenMenu);
        // What the system sends the list; the list hands it to its parent.
        SendMessageW(List(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(List()), way.position);
        KillTimer(nullptr, timer);
        EXPECT_THAT(entries, ElementsAre("趋势图…\tCtrl+T", "开始记录…", "通信记录…"));
    }
    EXPECT_FALSE(IsWindowVisible(trend.Handle()));
}

// WM_CLOSE only hides the window: it still exists and is shown again by the traffic command on tab
// 1. The frame's rectangle before and after shows that opening the trend window neither moves nor
// resizes the main window.
TEST_F(TrendWindowTest, TheMenusCommandsOpenTheTrendAndTheTrafficAndClosingHides) {
    RECT before{};
    GetWindowRect(frame, &before);
    Command(kShowTrendCommand);
    ASSERT_TRUE(IsWindowVisible(trend.Handle()));
    EXPECT_EQ(WindowText(trend.Handle()), "趋势与记录");
    EXPECT_EQ(GetWindow(trend.Handle(), GW_OWNER), frame);
    EXPECT_EQ(Tab(), 0);
    EXPECT_TRUE(IsWindowVisible(trend.Control(TrendControl::Chart)));
    EXPECT_FALSE(IsWindowVisible(Traffic()));

    SendMessageW(trend.Handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(trend.Handle()));
    EXPECT_FALSE(IsWindowVisible(trend.Handle()));

    Command(kShowTrafficCommand);
    ASSERT_TRUE(IsWindowVisible(trend.Handle()));
    EXPECT_EQ(Tab(), 1);
    EXPECT_TRUE(IsWindowVisible(Traffic()));
    EXPECT_FALSE(IsWindowVisible(trend.Control(TrendControl::Chart)));
    RECT after{};
    GetWindowRect(frame, &after);
    EXPECT_TRUE(EqualRect(&before, &after));
}

// TranslateAcceleratorW takes Ctrl from the keyboard state, not from the message, so the state is
// set to Ctrl down (high bit 0x80). The old byte is put back right after the call so later tests
// see Ctrl up. The message's lParam of 1 is a repeat count of one.
TEST_F(TrendWindowTest, CtrlTOpensTheTrend) {
    HACCEL keys = TrendAccelerators();
    BYTE state[256] = {};
    GetKeyboardState(state);
    const BYTE control = state[VK_CONTROL];
    state[VK_CONTROL] = 0x80;
    SetKeyboardState(state);
    MSG key{List(), WM_KEYDOWN, 'T', 1, 0, {}};
    const bool translated = TranslateAcceleratorW(frame, keys, &key) != 0;
    state[VK_CONTROL] = control;
    SetKeyboardState(state);
    DestroyAcceleratorTable(keys);
    EXPECT_TRUE(translated);
    EXPECT_TRUE(IsWindowVisible(trend.Handle()));
    EXPECT_EQ(Tab(), 0);
}

// Four registers are ticked by default. Ticking 0x05 slots its series in address order at index 2,
// and its newest column sits at width - 1. UpdateWindow paints the pending change at once, so
// LinesPainted then counts five lines, and four after unticking 0x03.
TEST_F(TrendWindowTest, TickingARegisterAddsItsSeries) {
    Command(kShowTrendCommand);
    Show(120);
    EXPECT_THAT(Addresses(trend.CurrentChart()), ElementsAre(0x03, 0x04, 0x07, 0x0B));
    const int voltage = TickRow(0x03);
    ASSERT_GE(voltage, 0);
    EXPECT_EQ(CellText(Ticks(), voltage, 0), "0003H 当前电压值 (V)");
    EXPECT_TRUE(ListView_GetCheckState(Ticks(), voltage));
    const int temperature = TickRow(0x05);
    ASSERT_GE(temperature, 0);
    EXPECT_FALSE(ListView_GetCheckState(Ticks(), temperature));

    ListView_SetCheckState(Ticks(), temperature, TRUE);
    const Chart chart = trend.CurrentChart();
    EXPECT_THAT(Addresses(chart), ElementsAre(0x03, 0x04, 0x05, 0x07, 0x0B));
    ASSERT_FALSE(chart.series[2].columns.empty());
    EXPECT_EQ(chart.series[2].columns.back().column, chart.width - 1);  // the newest at the right edge
    UpdateWindow(trend.Control(TrendControl::Chart));
    EXPECT_EQ(trend.LinesPainted(), 5);

    ListView_SetCheckState(Ticks(), voltage, FALSE);
    EXPECT_THAT(Addresses(trend.CurrentChart()), ElementsAre(0x04, 0x05, 0x07, 0x0B));
    UpdateWindow(trend.Control(TrendControl::Chart));
    EXPECT_EQ(trend.LinesPainted(), 4);
}

// The default span is ten minutes, so from and to lie 600 s apart, and index 0 gives 60 s.
// CB_SETCURSEL sends no notification, so CBN_SELCHANGE is sent by hand. While paused, to stays put
// even as a reply arrives. On resume it jumps to the newest reply: Show(900) ended at 899 s and
// the new reply is at 1000 s, so to moves 1000 - 899 = 101 s.
TEST_F(TrendWindowTest, TheSpanAndThePauseChangeTheTimesShown) {
    Command(kShowTrendCommand);
    Show(900);
    HWND span = trend.Control(TrendControl::Span);
    EXPECT_EQ(WindowText(span), "最近 10 分钟");
    EXPECT_DOUBLE_EQ(trend.CurrentChart().time.to - trend.CurrentChart().time.from, 600);
    SendMessageW(span, CB_SETCURSEL, 0, 0);
    SendMessageW(trend.Handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(span), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(span));
    EXPECT_DOUBLE_EQ(trend.CurrentChart().time.to - trend.CurrentChart().time.from, 60);

    HWND pause = trend.Control(TrendControl::Pause);
    const double end = trend.CurrentChart().time.to;
    SendMessageW(pause, BM_CLICK, 0, 0);
    EXPECT_EQ(WindowText(pause), "继续");
    host.listeners.shown(at + 1000s, DecodeWithBuiltInMap(PackDischarging(1000)));
    EXPECT_EQ(trend.CurrentChart().time.to, end);
    SendMessageW(pause, BM_CLICK, 0, 0);
    EXPECT_EQ(WindowText(pause), "暂停");
    EXPECT_EQ(trend.CurrentChart().time.to, end + 1000 - 899);
}

// Scaled turns the chart's layout units into pixels at the window's DPI. The right edge is the
// newest reply, PackDischarging(119), whose rows 3 and 11 pair with 0003H and 000BH. WM_MOUSELEAVE
// puts the hint back.
TEST_F(TrendWindowTest, ThePointerReadsTheValuesUnderIt) {
    Command(kShowTrendCommand);
    Show(120);
    HWND chart = trend.Control(TrendControl::Chart);
    const Chart geometry = trend.CurrentChart();
    const int x = Scaled(geometry.left + geometry.width, window.Dpi());  // the right edge
    SendMessageW(chart, WM_MOUSEMOVE, 0, MAKELPARAM(x, Scaled(geometry.top + 20, window.Dpi())));
    const DecodedReply last = DecodeWithBuiltInMap(PackDischarging(119));
    const std::string readout = WindowText(trend.Control(TrendControl::Readout));
    EXPECT_THAT(readout, HasSubstr("0003H " + last.rows[3].reading->numberText + " V"));
    EXPECT_THAT(readout, HasSubstr("000BH " + last.rows[11].reading->numberText + " %"));
    SendMessageW(chart, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(WindowText(trend.Control(TrendControl::Readout)), "将指针移到图上，可看到该时刻的读数");
}

// Readings for a minute, then none for nine, then one: between them the
// read-out says there is no reading instead of showing the nearest one.
TEST_F(TrendWindowTest, ThePointerReadsNothingWhereThereWereNoReadings) {
    // With the ten-minute span the chart covers the reply at 600 s back to 0 s. Its middle, near
    // 300 s, lies far from the readings at 0 to 59 s and at 600 s, so every register reads as
    // having no reading there.
    Command(kShowTrendCommand);
    Show(60);
    host.listeners.shown(at + 600s, DecodeWithBuiltInMap(PackDischarging(600)));
    HWND chart = trend.Control(TrendControl::Chart);
    const Chart geometry = trend.CurrentChart();
    const LPARAM middle =
        MAKELPARAM(Scaled(geometry.left + geometry.width / 2, window.Dpi()), Scaled(geometry.top + 20, window.Dpi()));
    SendMessageW(chart, WM_MOUSEMOVE, 0, middle);
    const std::string readout = WindowText(trend.Control(TrendControl::Readout));
    EXPECT_THAT(readout, HasSubstr("0003H 无读数"));
    EXPECT_THAT(readout, HasSubstr("000BH 无读数"));
}

// At any DPI the window opens wholly inside the work area of its monitor,
// its swatches as large as the DPI makes the rest.
TEST_F(TrendWindowTest, OpensInsideTheWorkAreaWithSwatchesScaled) {
    // One reply is enough to open and lay out the window. The swatches in the tick list are 12
    // units square, scaled like everything else.
    Command(kShowTrendCommand);
    Show(1);
    RECT place{};
    GetWindowRect(trend.Handle(), &place);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(trend.Handle(), MONITOR_DEFAULTTONEAREST), &monitor);
    EXPECT_GE(place.left, monitor.rcWork.left);
    EXPECT_GE(place.top, monitor.rcWork.top);
    EXPECT_LE(place.right, monitor.rcWork.right);
    EXPECT_LE(place.bottom, monitor.rcWork.bottom);
    auto swatches = reinterpret_cast<HIMAGELIST>(SendMessageW(Ticks(), LVM_GETIMAGELIST, LVSIL_SMALL, 0));
    int width = 0;
    int height = 0;
    ASSERT_TRUE(ImageList_GetIconSize(swatches, &width, &height));
    EXPECT_EQ(width, Scaled(12, window.Dpi()));
    EXPECT_EQ(height, Scaled(12, window.Dpi()));
}

// Through the core as the program runs it: the read button, the fake port's
// bytes and the response timer.
TEST_F(TrendWindowTest, TheTrafficListShowsEachFrameWithItsVerdict) {
    // Five rows result: the timed-out request, carrying its own verdict, then a request with a
    // damaged answer and a request with a good answer. Byte 10 of the answer has one bit flipped,
    // which gives the checksum verdict.
    Command(kShowTrafficCommand);
    Click(kConnectButton);
    Click(kReadButton);
    ResponseTimeout();  // no answer
    Click(kReadButton);
    Bytes damaged = ReadReply(PackInUse());
    damaged[10] ^= 0x40;  // a bit flipped on the line
    Deliver(host, damaged);
    // A damaged answer ends the wait: the good one comes to the next request.
    Click(kReadButton);
    Deliver(host, ReadReply(PackInUse()));

    EXPECT_THAT(Column(Traffic(), 1), ElementsAre("发送", "发送", "接收", "发送", "接收"));
    EXPECT_THAT(Column(Traffic(), 2), ElementsAre("无应答（超时）", "请求", "校验错误", "请求", "正常应答"));
    EXPECT_EQ(CellText(Traffic(), 0, 3), "01 03 00 00 00 32 C4 1F");
    EXPECT_EQ(CellText(Traffic(), 0, 0).size(), std::string("14:05:09.125").size());

    // Copy puts one line per row on the clipboard, five newlines and no header. The saved file
    // matches TrafficFileText exactly and adds the BOM and header row.
    SendMessageW(trend.Control(TrendControl::Copy), BM_CLICK, 0, 0);
    const std::string copied = ClipboardText();
    EXPECT_EQ(std::count(copied.begin(), copied.end(), '\n'), 5);
    EXPECT_THAT(copied, HasSubstr("\t接收\t校验错误\t01 03 64"));

    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qavn_trend_window_test";
    std::filesystem::create_directories(folder);
    const std::filesystem::path saved = folder / "traffic.txt";
    // SaveTextFile gives "" on success and a message otherwise. A folder that does not exist is
    // not created, so the second save fails with the advice to pick another place.
    EXPECT_EQ(SaveTextFile(saved.wstring(), TrafficFileText(trend.Traffic())), "");
    const std::string file = FileText(saved);
    EXPECT_EQ(file, TrafficFileText(trend.Traffic())) << "written byte for byte";
    EXPECT_THAT(file, StartsWith("\xEF\xBB\xBF时间\t方向\t判定\t字节（十六进制）\r\n"))
        << "the file has a BOM and a header row, the clipboard plain text";
    EXPECT_THAT(copied, Not(HasSubstr("时间")));
    EXPECT_THAT(file, HasSubstr("\t接收\t校验错误\t01 03 64"));
    EXPECT_THAT(SaveTextFile((folder / "no such folder" / "traffic.txt").wstring(), "x"),
                HasSubstr("请换一个文件夹或文件名再试"));
    std::filesystem::remove_all(folder);
}

// A stray edit halts auto-refresh, and with it a recording: the status says
// so from the edit's start to its read-back.
TEST_F(TrendWindowTest, TheStatusSaysWhileAnEditHoldsAutoRefresh) {
    // Before connecting, the status holds only the recording's text. Editing a cell with
    // auto-refresh on puts the pause line above it. Escape cancels the edit, and within two
    // seconds the status returns to before. A non-empty port.sent shows that a read went out
    // again.
    HWND status = trend.Control(TrendControl::RecordingStatus);
    const std::string before = WindowText(status);  // the recording's status alone
    EXPECT_THAT(before, Not(HasSubstr("自动刷新因编辑暂停")));
    Click(kConnectButton);
    FillRows();
    Click(kAutoRefreshBox);
    HWND edit = EditTitle(4, L"555");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(WindowText(status), "自动刷新因编辑暂停\n" + before);

    // Cancelled: the list regains the focus and arms the read-back, which starts auto-refresh again.
    SendMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(PumpUntil([&] { return WindowText(status) == before; }, 2s)) << WindowText(status);
    EXPECT_FALSE(port.sent.empty());
}

// The old file is removed first so that only this run's lines are counted. RecordTo gives "" on
// success. Each shown reply adds one line after the header, and the status, the program's note and
// the menu entry all show the recording. The record command while recording stops it without a
// dialog. Replies after the stop leave the file unchanged.
TEST_F(TrendWindowTest, RecordingWritesEachReplyShownAndShowsInTheWindowTheMenuAndTheLamp) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qavn_recording_test";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "run.csv").string();
    std::filesystem::remove(path);
    HWND status = trend.Control(TrendControl::RecordingStatus);
    EXPECT_EQ(WindowText(status), "没有在记录");

    ASSERT_EQ(RecordTo(host, trend, recording, path), "");
    Show(3);
    std::string text = FileText(path);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 3);  // the header and a line per reply
    EXPECT_THAT(WindowText(status), HasSubstr("已写 3 行"));
    EXPECT_THAT(host.program.recordingNote, HasSubstr(path));
    HMENU menu = RegisterTableMenu(recording);
    wchar_t entry[64] = {};
    GetMenuStringW(menu, kRecordCommand, entry, 64, MF_BYCOMMAND);
    DestroyMenu(menu);
    EXPECT_EQ(Narrow(entry), "停止记录");

    Command(kRecordCommand);  // stops: no dialog on the way out
    EXPECT_FALSE(IsRecording(recording));
    EXPECT_EQ(WindowText(status), "没有在记录");
    EXPECT_EQ(host.program.recordingNote, "");
    Show(2);
    EXPECT_EQ(FileText(path), text) << "a reply after the stop was recorded";
    std::filesystem::remove_all(folder);
}

}  // namespace
