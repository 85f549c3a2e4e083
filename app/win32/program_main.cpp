// ProgramMain of the Windows build: the core on Win32 controls, COM ports and
// the registry.
#include <windows.h>
#include <commctrl.h>

#include "control/startup.h"
#include "app/win32/com_port.h"
#include "app/win32/main_frame.h"
#include "app/win32/main_window.h"
#include "app/win32/registry_store.h"
#include "app/win32/user_language.h"
#include "control/event_table.h"

namespace {

struct Program {
    MainWindow window;
    const EventBinding& byteReceived = *FindEvent(kEventTable, control::kSerialPort, EventKind::ByteReceived);
    const EventBinding& deviceLost = *FindEvent(kEventTable, control::kSerialPort, EventKind::DeviceLost);
    ComPort port{[this](int value) { RunEvent(byteReceived, host, value); }, [this] { RunEvent(deviceLost, host); }};
    RegistryStore store;
    Host host{LinkState{}, window, port, store};
};

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    UseLanguage(UserLanguage());
    const INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX),
                                       ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&classes);

    Program program;
    InitGlobals(program.host.link);
    HWND frame = CreateMainFrame(instance, program.window, program.host);
    ShowWindow(frame, show);
    UpdateWindow(frame);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(frame, &message)) continue;  // Tab moves between controls
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    FreeGlobals(program.host.link);
    return 0;
}
