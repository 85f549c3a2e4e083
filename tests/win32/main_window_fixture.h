#pragma once
// The main frame on real Win32 controls, with the serial port and the
// settings store faked, and the ways a test drives it.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "interfaces/control_names.h"
#include "control/startup.h"
#include "app/win32/main_frame.h"
#include "app/win32/dpi.h"
#include "app/win32/main_window.h"
#include "app/window_layout.h"
#include "app/win32/wide_text.h"
#include "link/request_frames.h"
#include "tests/fakes/fake_serial_port.h"
#include "tests/fakes/fake_settings_store.h"

inline std::string ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return Narrow(name);
}

// The tooltip window that the frame owns, and the text it shows for the lamp.
inline std::string LampTip(HWND frame, HWND lamp) {
    HWND tip = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM found) {
            if (ClassOf(window) != "tooltips_class32") return TRUE;
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&tip));
    if (tip == nullptr || GetWindow(tip, GW_OWNER) != frame) return "";
    wchar_t text[512] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = frame;
    tool.uId = reinterpret_cast<UINT_PTR>(lamp);
    tool.lpszText = text;
    SendMessageW(tip, TTM_GETTEXTW, std::size(text), reinterpret_cast<LPARAM>(&tool));
    return Narrow(text);
}

// Runs the message loop until the condition holds, at most `bound`; `meanwhile`
// runs on every round (a test playing the far end of a line).
inline bool PumpMessagesUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound,
                              const std::function<void()>& meanwhile = {}) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        if (meanwhile) meanwhile();
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    return true;
}

// A cell's text of a report-style list view.
inline std::string CellText(HWND list, int row, int column) {
    wchar_t text[512] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 512;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return Narrow(text);
}

inline Bytes WriteRequest(int slave, int address, int value) { return BuildWriteRequest(slave, address, value); }

inline bool IsWrite(const Bytes& frame) { return frame.size() == 8 && frame[1] == 6; }

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitGlobals(host.program);
        frame = CreateMainFrame(GetModuleHandleW(nullptr), window, host);
        ASSERT_NE(frame, nullptr);
        ShowWindow(frame, SW_SHOW);
    }
    void TearDown() override {
        DestroyWindow(frame);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    static bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
        return PumpMessagesUntil(condition, bound);
    }

    // Fires the response timer, as its period running out does.
    void ResponseTimeout() {
        for (UINT_PTR id = 1; id < 1000; ++id) {
            if (window.NameOf(id) == control::kResponseTimer) {
                SendMessageW(frame, WM_TIMER, id, 0);
                return;
            }
        }
        ADD_FAILURE() << "no response timer";
    }

    // The frame opened at its usual place and size (the work area had room).
    bool FrameFitsTheWorkArea() const {
        RECT outer;
        GetWindowRect(frame, &outer);
        return outer.right - outer.left == Scaled(kWindowRect.width, window.Dpi()) &&
               outer.bottom - outer.top == Scaled(kWindowRect.height, window.Dpi());
    }

    void Click(std::string_view control) { SendMessageW(window.Handle(control), BM_CLICK, 0, 0); }

    void FillRows() {
        for (int row = 0; row < 50; ++row) window.InsertRow(control::kRegisterList, row, "00100");
    }

    HWND List() const { return window.Handle(control::kRegisterList); }

    // Opens the in-place editor on a row's title and types into it.
    HWND EditTitle(int row, const wchar_t* typed) {
        SetFocus(List());
        auto edit = reinterpret_cast<HWND>(SendMessageW(List(), LVM_EDITLABELW, static_cast<WPARAM>(row), 0));
        if (edit != nullptr) SetWindowTextW(edit, typed);
        return edit;
    }

    MainWindow window;
    FakeSerialPort port;
    FakeSettingsStore store;
    Host host{ProgramState{}, window, port, store};
    HWND frame = nullptr;
};
