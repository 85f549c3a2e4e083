// The window at other DPIs and on other screens: controls and fonts scaled,
// captions whole (the check box's around the interval box too), a frame that
// opens inside a small work area and can be resized.
#include <cstdlib>
#include <optional>
#include <vector>

#include "tests/win32/main_window_fixture.h"

namespace {

using namespace control;

// Maps both corners of the control's screen rectangle into the parent's client coordinates, the
// frame that the layout table's left and top values are given in.
RECT PlaceIn(HWND control, HWND parent) {
    RECT place;
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
    return place;
}

// Measures the text in the font the control itself uses, taken through WM_GETFONT. That font is
// selected into the control's DC and the old object is put back before the DC is released, so the
// size follows the control's DPI-scaled font and not the DC's default.
SIZE TextSize(HWND control, const std::wstring& text) {
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return size;
}

// The columns of the check box, as it draws itself, that hold ink: pixels
// far from the background colour, in its caption's rows.
std::vector<bool> InkColumns(HWND box) {
    RECT client;
    GetClientRect(box, &client);
    const int width = client.right;
    const int height = client.bottom;
    HDC screen = GetDC(box);
    HDC dc = CreateCompatibleDC(screen);
    // The box draws itself through WM_PRINTCLIENT into an off-screen bitmap laid over the button
    // face, so windows covering it on the screen don't affect the pixels.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    SendMessageW(box, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    const COLORREF background = GetSysColor(COLOR_BTNFACE);
    std::vector<bool> ink(static_cast<size_t>(width), false);
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            const COLORREF pixel = GetPixel(dc, x, y);
            // The distance is the sum of the absolute channel differences, from 0 to 765. For
            // example, 50 in each channel gives 150 and counts as ink, while 30 in each gives 90
            // and does not.
            const int distance = std::abs(GetRValue(pixel) - GetRValue(background)) +
                                 std::abs(GetGValue(pixel) - GetGValue(background)) +
                                 std::abs(GetBValue(pixel) - GetBValue(background));
            if (distance > 120) ink[static_cast<size_t>(x)] = true;
        }
    }
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(box, screen);
    return ink;
}

// The parameter is an optional DPI. With nullopt the window stays at the DPI it opened with. With
// a value, the frame gets WM_DPICHANGED as if it had moved to a screen of that DPI.
class ScalingTest : public MainWindowTest, public ::testing::WithParamInterface<std::optional<UINT>> {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        if (const std::optional<UINT> dpi = GetParam()) {
            // The suggested rectangle keeps the layout's left and top and scales its width and
            // height. The message's lParam points at it.
            const RECT suggested{kWindowRect.left, kWindowRect.top, kWindowRect.left + Scaled(kWindowRect.width, *dpi),
                                 kWindowRect.top + Scaled(kWindowRect.height, *dpi)};
            SendMessageW(frame, WM_DPICHANGED, MAKEWPARAM(*dpi, *dpi), reinterpret_cast<LPARAM>(&suggested));
        }
    }
};

TEST_P(ScalingTest, ControlsColumnsAndFontsGrowWithTheDpi) {
    // Without a move the expected DPI is simply the one the window reports, so the next check can
    // only fail after a move.
    const UINT dpi = GetParam().value_or(window.Dpi());
    EXPECT_EQ(window.Dpi(), dpi);
    for (const ControlLayout& entry : WindowControls()) {
        // Timer and serial port entries have no window of their own, and the interval box is
        // skipped too, so these get no placement check.
        HWND control = entry.kind == ControlKind::Timer || entry.kind == ControlKind::SerialPort
                           ? nullptr
                           : window.Handle(entry.name);
        if (control == nullptr || entry.name == kIntervalBox) continue;
        SCOPED_TRACE(std::string(entry.name));
        const RECT place = PlaceIn(control, frame);
        EXPECT_EQ(place.left, Scaled(entry.left, dpi));
        EXPECT_EQ(place.top, Scaled(entry.top, dpi));
        if (entry.kind == ControlKind::Label) {
            // Labels are checked only against a lower bound on width, push buttons for exact width
            // and height, and other kinds only for position.
            EXPECT_GE(place.right - place.left, Scaled(entry.width, dpi));  // or as wide as its caption
        } else if (entry.kind == ControlKind::PushButton) {
            EXPECT_EQ(place.right - place.left, Scaled(entry.width, dpi));
            EXPECT_EQ(place.bottom - place.top, Scaled(entry.height, dpi));
        }
    }
    int column = 0;
    for (const ColumnLayout& heading : RegisterListColumns()) {
        // The column index counts up along RegisterListColumns, so that list has to be in the list
        // view's column order.
        EXPECT_EQ(ListView_GetColumnWidth(List(), column++), Scaled(heading.width, dpi)) << heading.title;
    }
    LOGFONTW bold{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window.Handle(kPortLabel), WM_GETFONT, 0, 0)), sizeof bold, &bold);
    // A negative lfHeight gives the character height, not the cell height, so this compares the
    // bold label font with 16 scaled to the DPI.
    EXPECT_EQ(bold.lfHeight, -Scaled(16, dpi));
    // Text drawn at the DPI, not stretched: the font's own height grows.
    const int letterHeight = TextSize(window.Handle(kConnectButton), L"联机").cy;
    // The measured height of the two characters only has to fall between 12 and 24, each scaled,
    // which tells a font made for the DPI from one left at its old size.
    EXPECT_GE(letterHeight, Scaled(12, dpi));
    EXPECT_LE(letterHeight, Scaled(24, dpi));
}

TEST_P(ScalingTest, EveryCaptionFitsItsControl) {
    for (const ControlLayout& entry : WindowControls()) {
        // Only visible labels, buttons and check boxes that have a caption are measured, and each
        // caption must fit the client area in both width and height.
        if (!entry.visible || entry.text.empty()) continue;
        if (entry.kind != ControlKind::Label && entry.kind != ControlKind::PushButton &&
            entry.kind != ControlKind::CheckBox) {
            continue;
        }
        SCOPED_TRACE(std::string(entry.name));
        HWND control = window.Handle(entry.name);
        RECT client;
        GetClientRect(control, &client);
        const SIZE text = TextSize(control, Widen(entry.text));
        EXPECT_LE(text.cx, client.right);
        EXPECT_LE(text.cy, client.bottom);
    }
}

TEST_P(ScalingTest, CheckBoxCaptionShowsWholeAroundTheIntervalBox) {
    HWND box = window.Handle(kAutoRefreshBox);
    // The interval box's rectangle is taken in the check box's own coordinates, so its left and
    // right line up with the ink columns.
    const RECT interval = PlaceIn(window.Handle(kIntervalBox), box);
    const std::vector<bool> ink = InkColumns(box);
    const auto inkBetween = [&](LONG from, LONG to) {
        // The range is clipped to the bitmap, so any part of the interval box outside the check
        // box is not read.
        for (LONG x = std::max<LONG>(from, 0); x < std::min<LONG>(to, static_cast<LONG>(ink.size())); ++x) {
            if (ink[static_cast<size_t>(x)]) return true;
        }
        return false;
    };
    // Columns before this belong to the check mark's square, so ink between it and the interval
    // box must come from the caption's first part.
    const LONG glyph = Scaled(13, window.Dpi());  // the box of the check box itself
    EXPECT_FALSE(inkBetween(interval.left, interval.right)) << "the interval box covers part of the caption";
    EXPECT_TRUE(inkBetween(glyph, interval.left)) << "每隔 does not show";
    // Every character after the gap shows: the ink reaches as far as the text is wide.
    LONG last = 0;
    for (LONG x = 0; x < static_cast<LONG>(ink.size()); ++x) {
        if (ink[static_cast<size_t>(x)]) last = x;
    }
    const LONG afterWidth = TextSize(box, L"秒自动刷新数据").cx;
    // The ink past the interval box must span the width of the caption's remaining text, less 3
    // pixels scaled to the DPI.
    EXPECT_GE(last - interval.right, afterWidth - Scaled(3, window.Dpi()));
    // A caption clipped at the box's edge would have ink in the very last column, so the last
    // inked column has to come before it.
    EXPECT_LT(last, static_cast<LONG>(ink.size()) - 1) << "the caption runs into the check box's edge";
    // Inside its edge the box is wide enough to show its digit.
    RECT inside;
    GetClientRect(window.Handle(kIntervalBox), &inside);
    EXPECT_GE(inside.right, TextSize(window.Handle(kIntervalBox), L"3").cx);
    // The caption ends before the next control begins.
    EXPECT_LT(PlaceIn(box, frame).right, PlaceIn(window.Handle(kReadButton), frame).left);
}

// Two instances: AsOpened, at the DPI the window got, and Moved144, after a WM_DPICHANGED to 144.
INSTANTIATE_TEST_SUITE_P(AtTheWindowsDpiAndAfterAMoveTo144, ScalingTest,
                         ::testing::Values(std::nullopt, std::optional<UINT>(144)), [](const auto& info) {
                             return info.param ? std::string("Moved144") : std::string("AsOpened");
                         });

// tools/windows.sh runs the tests again with the screen at 144 DPI and says so.
TEST_F(MainWindowTest, WindowTakesTheScreensDpi) {
    // Skipped when the variable is not set. Otherwise the expected DPI is the variable's value
    // read by atoi.
    const char* expected = std::getenv("QAVN_TEST_DPI");
    if (expected == nullptr) GTEST_SKIP() << "QAVN_TEST_DPI not set";
    EXPECT_EQ(window.Dpi(), static_cast<UINT>(std::atoi(expected)));
}

TEST_F(MainWindowTest, ResizingChangesOnlyTheRegisterList) {
    // Records every windowed control's place in WindowControls order. The loop below walks the
    // same order with the index i, so both loops have to skip the same kinds.
    std::vector<RECT> before;
    for (const ControlLayout& entry : WindowControls()) {
        if (entry.kind != ControlKind::Timer && entry.kind != ControlKind::SerialPort) {
            before.push_back(PlaceIn(window.Handle(entry.name), frame));
        }
    }
    const RECT list = PlaceIn(List(), frame);
    RECT outer;
    GetWindowRect(frame, &outer);
    // Each size is taken from the original outer size, not added to the last one. The first only
    // lowers the frame by 300, the second widens it by 120 and lowers it by 100.
    for (const SIZE change : {SIZE{0, -300}, SIZE{120, -100}}) {
        SetWindowPos(frame, nullptr, 0, 0, outer.right - outer.left + change.cx, outer.bottom - outer.top + change.cy,
                     SWP_NOMOVE | SWP_NOZORDER);
        const RECT now = PlaceIn(List(), frame);
        EXPECT_EQ(now.left, list.left);
        EXPECT_EQ(now.top, list.top);
        EXPECT_EQ(now.right - list.right, change.cx);
        // The list's top-left stays where it was, and its right and bottom edges move by exactly
        // the frame's change.
        EXPECT_EQ(now.bottom - list.bottom, change.cy);
        size_t i = 0;
        for (const ControlLayout& entry : WindowControls()) {
            if (entry.kind == ControlKind::Timer || entry.kind == ControlKind::SerialPort) continue;
            const RECT place = PlaceIn(window.Handle(entry.name), frame);
            if (entry.kind != ControlKind::ListView) {
                EXPECT_TRUE(EqualRect(&place, &before[i])) << entry.name;
            }
            ++i;
        }
    }
}

struct Placement {
    const char* screen;
    WindowRect workArea;
    WindowRect opens;
};

// WindowRect holds left, top, width and height, and the window normally opens at 50, 50 with a
// size of 785 by 900.
TEST(FitInWorkArea, OpensAsUsualWhenThereIsRoomElseInsideTheWorkArea) {
    const Placement cases[] = {
        {"full HD, task bar below", {0, 0, 1920, 1040}, {50, 50, 785, 900}},
        {"exactly as large as needed", {0, 0, 835, 950}, {50, 50, 785, 900}},
        {"1366 x 768 laptop", {0, 0, 1366, 728}, {50, 0, 785, 728}},
        {"task bar on the left", {100, 0, 1266, 768}, {100, 0, 785, 768}},
        {"task bar on top", {0, 60, 1366, 708}, {50, 60, 785, 708}},
        {"narrower and lower than the window", {0, 0, 640, 480}, {0, 0, 640, 480}},
        {"work area off to the right", {1920, 0, 1366, 728}, {1920, 0, 785, 728}},
    };
    for (const Placement& at : cases) {
        // Tracing a case: on a 1366 by 728 work area the height of 900 does not fit, so top
        // becomes 0 and height 728, while left stays 50 because 50 plus 785 fits. With the task
        // bar on the left, 50 lies outside an area that starts at 100, so left moves to 100.
        const WindowRect place = FitInWorkArea(kWindowRect, at.workArea);
        EXPECT_EQ(place.left, at.opens.left) << at.screen;
        EXPECT_EQ(place.top, at.opens.top) << at.screen;
        EXPECT_EQ(place.width, at.opens.width) << at.screen;
        EXPECT_EQ(place.height, at.opens.height) << at.screen;
    }
}

// A laptop's screen: the work area is lower than the window.
class SmallScreenTest : public MainWindowTest {
protected:
    void SetUp() override {
        // The real work area is saved first, then shrunk to 800 by 600 at the same corner. The
        // base SetUp runs only after that, so the window opens into the small area. TearDown
        // restores the saved area only once the window is closed.
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &saved_, 0);
        RECT small{saved_.left, saved_.top, saved_.left + 800, saved_.top + 600};
        SystemParametersInfoW(SPI_SETWORKAREA, 0, &small, 0);
        MainWindowTest::SetUp();
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        SystemParametersInfoW(SPI_SETWORKAREA, 0, &saved_, 0);
    }
    RECT saved_{};
};

TEST_F(SmallScreenTest, FrameOpensInsideTheWorkArea) {
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // If the system did not take the smaller work area, the placement checks below would prove
    // nothing, so the test stops here.
    ASSERT_EQ(work.bottom - work.top, 600) << "the work area could not be made small";
    RECT outer;
    GetWindowRect(frame, &outer);
    EXPECT_GE(outer.left, work.left);
    EXPECT_GE(outer.top, work.top);
    EXPECT_LE(outer.right, work.right);
    EXPECT_LE(outer.bottom, work.bottom);
    // The list ends inside the frame's client area.
    RECT client;
    GetClientRect(frame, &client);
    // The list has to end inside the client area and still be more than 100 pixels tall once the
    // frame has been fitted.
    EXPECT_LE(PlaceIn(List(), frame).bottom, client.bottom);
    EXPECT_GT(PlaceIn(List(), frame).bottom - PlaceIn(List(), frame).top, 100);
}

}  // namespace
