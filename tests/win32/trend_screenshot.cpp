// Saves a picture of the Windows program's trend window with a live chart:
// an hour of a pack discharging, one reply a second, with the pointer
// resting on the chart. tools/windows.sh screenshots runs it under Wine.
//
//   win32_trend_screenshot OUTPUT.bmp
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>

#include "app/win32/dpi.h"
#include "app/local_clock/local_clock.h"
#include "app/win32/trend_window.h"
#include "tests/support/decoded_replies.h"
#include "tests/win32/window_picture.h"

namespace {

// Runs the message loop for a while: Wine hands what was painted to the X
// server a little later, and the picture is taken from the screen.
void Pump(DWORD milliseconds) {
    const DWORD end = GetTickCount() + milliseconds;
    do {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    } while (static_cast<LONG>(end - GetTickCount()) > 0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: win32_trend_screenshot OUTPUT.bmp\n");
        return 2;
    }
    const INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX),
                                       ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&classes);
    TrendWindow trend;
    trend.Create(nullptr);
    // 20 May 2026, 14:00 on the local clock.
    const double start = 1779285600.0 - UtcOffsetSecondsAt(1779285600);
    for (int s = 0; s < 3600; ++s) trend.AddReply(start + s, DecodeWithBuiltInMap(PackDischarging(s)));
    HWND span = trend.Control(TrendControl::Span);
    SendMessageW(span, CB_SETCURSEL, 2, 0);  // the last hour
    SendMessageW(trend.Handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(span), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(span));
    trend.ShowRecordingStatus("没有在记录");
    SetWindowPos(trend.Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE);
    trend.ShowTrend();
    Pump(200);

    HWND chart = trend.Control(TrendControl::Chart);
    const Chart geometry = trend.CurrentChart();
    const UINT dpi = WindowDpi(chart);
    POINT pointer{Scaled(geometry.left + geometry.width * 2 / 3, dpi), Scaled(geometry.top + geometry.height / 2, dpi)};
    ClientToScreen(chart, &pointer);
    SetCursorPos(pointer.x, pointer.y);
    ScreenToClient(chart, &pointer);
    SendMessageW(chart, WM_MOUSEMOVE, 0, MAKELPARAM(pointer.x, pointer.y));
    RedrawWindow(trend.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump(1000);
    if (!SaveWindow(trend.Handle(), argv[1])) {
        std::fprintf(stderr, "win32_trend_screenshot: cannot write the picture\n");
        return 1;
    }
    return 0;
}
