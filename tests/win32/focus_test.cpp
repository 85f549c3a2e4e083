// The main window's keyboard focus comes back to the control that had it
// after another window was active: a dialog, another program, the trend window.
#include "tests/win32/main_window_fixture.h"

#include <utility>

#include "app/win32/line_feed.h"
#include "app/win32/trend_menu.h"
#include "app/win32/trend_window.h"
#include "control/recording.h"

namespace {

using namespace std::chrono_literals;
using namespace control;

class FocusTest : public MainWindowTest {
protected:
    // FeedLineListeners runs before the base SetUp; InstallTrendWindow is given frame, so it runs
    // after it; the wait for activation makes every test start with the frame active.
    void SetUp() override {
        FeedLineListeners(host, trend, recording);
        MainWindowTest::SetUp();
        InstallTrendWindow(frame, parts);
        SetForegroundWindow(frame);
        ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == frame; }, 2s));
    }
    void TearDown() override {
        // The loop test resets other with std::exchange after each pass, so a window already
        // destroyed there is not destroyed again here.
        if (other != nullptr) DestroyWindow(other);
        MainWindowTest::TearDown();
    }

    // Another top-level window takes the activation and the focus.
    void ActivateOther() {
        // An ownerless STATIC window is enough to be a separate top-level window; waiting on
        // GetActiveWindow ensures the switch is complete before focus is checked.
        other = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
        SetForegroundWindow(other);
        SetFocus(other);
        ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == other; }, 2s));
    }

    Recording recording;
    TrendWindow trend;
    TrendParts parts{window, host, trend, recording};
    HWND other = nullptr;
};

TEST_F(FocusTest, FocusedControlHasTheFocusAgainWhenTheFrameIsActiveAgain) {
    // Each pass makes a fresh other window and destroys it at the end, so the next ActivateOther
    // really moves activation away again.
    for (std::string_view control : {kRegisterList, kIntervalBox, kConnectButton}) {
        SetFocus(window.Handle(control));
        ActivateOther();
        EXPECT_NE(GetFocus(), window.Handle(control));
        SetForegroundWindow(frame);
        EXPECT_TRUE(PumpUntil([&] { return GetFocus() == window.Handle(control); }, 2s))
            << control << ": the focus is on " << ClassOf(GetFocus());
        DestroyWindow(std::exchange(other, nullptr));
    }
}

TEST_F(FocusTest, ClosingTheTrendWindowGivesTheFocusBackToTheTable) {
    SetFocus(List());
    // The trend window is opened through the frame's own command, and waiting until it is active
    // ensures it took the focus from the list first.
    SendMessageW(frame, WM_COMMAND, MAKEWPARAM(kShowTrendCommand, 0), 0);
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == trend.Handle(); }, 2s));
    SendMessageW(trend.Handle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindowVisible(trend.Handle()));
    EXPECT_TRUE(PumpUntil([&] { return GetFocus() == List(); }, 2s)) << "the focus is on " << ClassOf(GetFocus());
}

}  // namespace
