/*
 * Adds a context menu to the main frame's register list and sends its three commands to the trend
 * window. InstallTrendWindow creates the trend window, then subclasses the frame with `parts` as
 * the subclass data. FrameWithMenu opens the menu that RegisterTableMenu builds, and hands chosen
 * entries and Ctrl+T from TrendAccelerators to RunCommand.
 */
#include "app/win32/trend_menu.h"

#include <commctrl.h>

#include "app/win32/main_window.h"
#include "app/win32/recording_menu.h"
#include "app/win32/trend_window.h"
#include "app/win32/wide_text.h"
#include "control/recording.h"
#include "interfaces/control_names.h"

namespace {

constexpr UINT_PTR kSubclassId = 1;

// Where the menu opens: at the pointer, or for the keyboard (a position of
// -1, -1) at the focused row, or else at the list's top left corner.
POINT MenuPlace(HWND list, LPARAM position) {
    // Screen coordinates are signed 16-bit halves. A pointer at x = -20 on a monitor left of the
    // primary gives LOWORD 0xFFEC, and the short cast turns that back into -20.
    if (position != -1) return {static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
    POINT place{0, 0};
    const int focused = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    RECT row{};
    // LVM_GETITEMRECT reads from `left` which part of the row to measure, so `left` must be set
    // before the call.
    row.left = LVIR_LABEL;
    if (focused >= 0 &&
        SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(focused), reinterpret_cast<LPARAM>(&row))) {
        place = {row.left, row.bottom};
    }
    ClientToScreen(list, &place);
    return place;
}

void RunCommand(HWND frame, TrendParts& parts, UINT command) {
    switch (command) {
        case kShowTrendCommand:
            parts.trend.ShowTrend();
            break;
        case kShowTrafficCommand:
            parts.trend.ShowTraffic();
            break;
        case kRecordCommand: {
            HWND trend = parts.trend.Handle();
            // The trend window owns the record dialog while it is shown; otherwise the frame owns
            // it.
            OnRecordCommand(IsWindowVisible(trend) ? trend : frame, parts.host, parts.trend, parts.recording);
            break;
        }
        default:
            break;
    }
}

LRESULT CALLBACK FrameWithMenu(HWND frame, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    auto& parts = *reinterpret_cast<TrendParts*>(data);
    switch (message) {
        case WM_CONTEXTMENU: {
            HWND list = parts.window.Handle(control::kRegisterList);
            if (reinterpret_cast<HWND>(wParam) != list) break;
            HMENU menu = RegisterTableMenu(parts.recording);
            const POINT place = MenuPlace(list, lParam);
            // The chosen entry comes back to the frame as a WM_COMMAND, which the case below
            // handles, so the menu is not needed after this call.
            TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, place.x, place.y, 0, frame, nullptr);
            DestroyMenu(menu);
            return 0;
        }
        case WM_COMMAND: {
            const UINT command = LOWORD(wParam);
            // Only menu and accelerator commands (lParam 0) with ids from 10 to 12 are taken. A
            // control notification carries its handle in lParam, so one with the same id goes on
            // to the frame.
            if (lParam != 0 || command < kShowTrendCommand || command > kShowTrafficCommand) break;
            RunCommand(frame, parts, command);
            return 0;
        }
        case WM_NCDESTROY:
            RemoveWindowSubclass(frame, FrameWithMenu, kSubclassId);
            break;
        default:
            break;
    }
    return DefSubclassProc(frame, message, wParam, lParam);
}

}  // namespace

void InstallTrendWindow(HWND frame, TrendParts& parts) {
    parts.trend.Create(frame);
    ShowRecording(parts.trend, parts.recording);
    SetWindowSubclass(frame, FrameWithMenu, kSubclassId, reinterpret_cast<DWORD_PTR>(&parts));
}

HMENU RegisterTableMenu(const Recording& recording) {
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, kShowTrendCommand, L"趋势图…\tCtrl+T");
    AppendMenuW(menu, MF_STRING, kRecordCommand, Widen(RecordActionCaption(recording)).c_str());
    AppendMenuW(menu, MF_STRING, kShowTrafficCommand, L"通信记录…");
    return menu;
}

HACCEL TrendAccelerators() {
    // FVIRTKEY makes 'T' a virtual-key code. The caller owns the returned table.
    ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'T', kShowTrendCommand}};
    return CreateAcceleratorTableW(keys, 1);
}
