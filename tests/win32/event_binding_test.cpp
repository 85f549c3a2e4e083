// Every entry of the event table that the frame binds is bound: raising each
// event runs that entry's handler, with the event's row. (A list event may
// bring others along, e.g. the focus coming back after an edit; the port's
// events are bound where the port is made, in program_main.cpp.)
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/win32/main_frame.h"
#include "app/win32/main_window.h"
#include "control/startup.h"
#include "tests/contracts/recording_events.h"
#include "tests/fakes/fake_serial_port.h"
#include "tests/fakes/fake_settings_store.h"

namespace {

constexpr int kRow = 17;  // the row that list events carry

class EventBindingTest : public testing::Test {
protected:
    void SetUp() override {
        InitGlobals(host.program);
        frame = CreateMainFrame(GetModuleHandleW(nullptr), window, host, kNotingEventTable);
        ASSERT_NE(frame, nullptr);
        ShowWindow(frame, SW_SHOW);
        for (int row = 0; row < 50; ++row) window.InsertRow(control::kRegisterList, row, "00100");
        Pump();
    }
    void TearDown() override {
        DestroyWindow(frame);
        Pump();
    }

    static void Pump() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    bool PumpUntilWritten(size_t count) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (store.writes.size() < count) {
            if (std::chrono::steady_clock::now() > end) return false;
            Pump();
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
        return true;
    }

    // Raises the event as the user or the system does; returns false for events the frame does not carry.
    bool Raise(const EventBinding& entry) {
        HWND control = entry.kind == EventKind::Tick || entry.kind == EventKind::ByteReceived ||
                               entry.kind == EventKind::DeviceLost
                           ? nullptr
                           : window.Handle(entry.control);
        switch (entry.kind) {
            case EventKind::Click:
                SendMessageW(control, BM_CLICK, 0, 0);
                return true;
            case EventKind::TextEdited:
                SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"5"));
                return true;
            case EventKind::Tick: {
                window.SetTimerPeriod(entry.control, 1);
                PumpUntilWritten(store.writes.size() + 1);
                window.SetTimerPeriod(entry.control, 0);
                return true;
            }
            case EventKind::EditBegin:
            case EventKind::EditEnd: {
                SetFocus(control);
                ListView_SetItemState(control, kRow, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
                Pump();
                store.writes.clear();  // only what the edit raises, the row already current
                auto edit = reinterpret_cast<HWND>(SendMessageW(control, LVM_EDITLABELW, kRow, 0));
                if (entry.kind == EventKind::EditEnd) {
                    store.writes.clear();  // only what the end raises, not the begin
                    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"00321"));  // a typed title
                    SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
                } else {
                    SendMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0);
                }
                return true;
            }
            case EventKind::CurrentItemChanged: {
                LVITEMW item{};
                item.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
                item.state = 0;
                SendMessageW(control, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
                store.writes.clear();
                item.state = LVIS_FOCUSED | LVIS_SELECTED;
                SendMessageW(control, LVM_SETITEMSTATE, kRow, reinterpret_cast<LPARAM>(&item));
                return true;
            }
            case EventKind::Focus:
                SetFocus(window.Handle(control::kIntervalBox));
                store.writes.clear();
                SetFocus(control);
                return true;
            case EventKind::ByteReceived:
            case EventKind::DeviceLost:
                return false;
        }
        return false;
    }

    MainWindow window;
    FakeSerialPort port;
    FakeSettingsStore store;
    Host host{ProgramState{}, window, port, store};
    HWND frame = nullptr;
};

TEST_F(EventBindingTest, EachEventRunsItsOwnEntry) {
    for (size_t i = 0; i < kNotingEventTable.size(); ++i) {
        const EventBinding& entry = kNotingEventTable[i];
        SCOPED_TRACE(std::string(entry.control) + " event " + std::to_string(static_cast<int>(entry.kind)));
        store.writes.clear();
        if (!Raise(entry)) continue;
        Pump();
        const std::string expected = CarriesValue(entry.kind) ? Noted(i, kRow) : Noted(i);
        bool ran = false;
        for (const auto& [path, note] : store.writes) ran = ran || note == expected;
        EXPECT_TRUE(ran) << "not bound";
    }
}

}  // namespace
