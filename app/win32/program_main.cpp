// ProgramMain of the Windows build: the core on Win32 controls, COM ports and
// the registry.
#include <windows.h>
#include <commctrl.h>

#include "control/startup.h"
#include "app/win32/com_port.h"
#include "app/win32/line_feed.h"
#include "app/win32/main_frame.h"
#include "app/win32/main_window.h"
#include "app/win32/registry_store.h"
#include "app/win32/trend_menu.h"
#include "app/win32/trend_window.h"
#include "app/win32/user_language.h"
#include "control/event_table.h"
#include "control/recording.h"

namespace {

// Members are built in declaration order: byteReceived and deviceLost are looked up before the
// port that calls them, and window, port and store exist before host is built from them. The
// port's callbacks reach host through this, so they must not fire before host is constructed.
struct Program {
    MainWindow window;
    // Dereferenced at once, so the event table must hold a ByteReceived and a DeviceLost binding
    // for the serial port.
    const EventBinding& byteReceived = *FindEvent(kEventTable, control::kSerialPort, EventKind::ByteReceived);
    const EventBinding& deviceLost = *FindEvent(kEventTable, control::kSerialPort, EventKind::DeviceLost);
    RegistryStore store;
    ComPort port{store, [this](std::span<const std::uint8_t> bytes) { RunEvent(byteReceived, host, bytes); },
                 [this] { RunEvent(deviceLost, host); }};
    Host host{ProgramState{}, window, port, store};
    Recording recording;
    TrendWindow trend;
    TrendParts trendParts{window, host, trend, recording};
};

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    UseLanguage(UserLanguage());
    const INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX),
                                       ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&classes);

    Program program;
    InitGlobals(program.host.program);
    FeedLineListeners(program.host, program.trend, program.recording);
    HWND frame = CreateMainFrame(instance, program.window, program.host);
    InstallTrendWindow(frame, program.trendParts);
    HACCEL keys = TrendAccelerators();
    ShowWindow(frame, show);
    UpdateWindow(frame);

    MSG message;
    // GetMessageW returns 0 for WM_QUIT and -1 on error; the > 0 test ends the loop on both.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Accelerators are tried first so their keys reach the frame before dialog navigation can
        // take them; any handler that consumes a message skips translation and dispatch.
        if (TranslateAcceleratorW(frame, keys, &message)) continue;
        if (IsDialogMessageW(frame, &message)) continue;  // Tab moves between controls
        // The trend window's handle can be null, so it is fetched afresh for each message.
        HWND trend = program.trend.Handle();
        if (trend != nullptr && IsDialogMessageW(trend, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    DestroyAcceleratorTable(keys);
    // Listeners are cleared before the recording is stopped and the globals are freed.
    program.host.listeners = {};
    StopRecording(program.recording);
    FreeGlobals(program.host.program);
    return 0;
}
