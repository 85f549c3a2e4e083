#pragma once
// The window program as ProgramMain puts it together, for tests that drive it
// on a real COM port (or the line that its settings map the number to): the
// window, the port handing its bytes and its loss to the event table's
// handlers, and the host, with the settings store of the test's choice.
#include "app/win32/com_port.h"
#include "app/win32/main_frame.h"
#include "app/win32/main_window.h"
#include "control/event_table.h"
#include "control/host.h"
#include "control/startup.h"

template <typename Store>
struct ComPortProgram {
    Store store;
    MainWindow window;
    const EventBinding& byteReceived = *FindEvent(kEventTable, control::kSerialPort, EventKind::ByteReceived);
    const EventBinding& deviceLost = *FindEvent(kEventTable, control::kSerialPort, EventKind::DeviceLost);
    ComPort port{store, [this](std::span<const std::uint8_t> bytes) { RunEvent(byteReceived, host, bytes); },
                 [this] { RunEvent(deviceLost, host); }};
    Host host{ProgramState{}, window, port, store};
    HWND frame = nullptr;

    // The main frame shown, as the program starts; false when it cannot be made.
    bool OpenWindow() {
        InitGlobals(host.program);
        frame = CreateMainFrame(GetModuleHandleW(nullptr), window, host);
        if (frame != nullptr) ShowWindow(frame, SW_SHOW);
        return frame != nullptr;
    }
    void CloseWindow() {
        if (frame != nullptr) DestroyWindow(frame);
        frame = nullptr;
    }
};
