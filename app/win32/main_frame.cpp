#include "app/win32/main_frame.h"

#include <commctrl.h>

#include <algorithm>

#include "interfaces/control_names.h"
#include "control/startup.h"
#include "app/win32/dpi.h"
#include "app/win32/port_tool_tip.h"
#include "app/win32/wide_text.h"
#include "control/event_table.h"
#include "control/stale_rows.h"

namespace {

constexpr wchar_t kClassName[] = L"QAVN_M30517_MainWindow";

struct Frame {
    MainWindow& window;
    Host& host;
    std::span<const EventBinding> events;
    bool created = false;    // OnWindowCreated has run
    HWND focused = nullptr;  // the control that had the keyboard focus when the frame was last deactivated
    bool staleRows = false;  // as the register list was last painted
};

// The rows turn stale on a timer's event, with no row of the list changing:
// the list is painted again. A good reply sets every row, which repaints them.
void RepaintWhenStalenessChanges(Frame& frame) {
    const bool stale = RowsAreStaleNow(frame.host);
    if (stale == frame.staleRows) return;
    frame.staleRows = stale;
    InvalidateRect(frame.window.Handle(control::kRegisterList), nullptr, FALSE);
}

// Runs the handler that the event table names for this control's event, if any.
void Raise(Frame& frame, std::string_view control, EventKind kind, int value = 0) {
    if (const EventBinding* entry = FindEvent(frame.events, control, kind)) RunEvent(*entry, frame.host, value);
    RepaintWhenStalenessChanges(frame);
}

// Stale rows are drawn in grey text.
LRESULT OnCustomDraw(Frame& frame, NMLVCUSTOMDRAW& draw) {
    if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) {
        frame.staleRows = RowsAreStaleNow(frame.host);
        return frame.staleRows ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
    }
    if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        draw.clrText = GetSysColor(COLOR_GRAYTEXT);
        return CDRF_NEWFONT;
    }
    return CDRF_DODEFAULT;
}

void OnCommand(Frame& frame, WPARAM wParam) {
    const std::string_view name = frame.window.NameOf(LOWORD(wParam));
    const WORD code = HIWORD(wParam);
    if (code == BN_CLICKED) {
        Raise(frame, name, EventKind::Click);
    } else if (code == EN_CHANGE) {
        Raise(frame, name, EventKind::TextEdited);
    } else if ((code == CBN_SELCHANGE || code == CBN_DROPDOWN) && name == control::kPortNumber) {
        ShowPortToolTip(frame.window, frame.host.store);
    }
}

// The list view ends a title edit (LVN_ENDLABELEDIT) before the focus returns
// to it (NM_SETFOCUS) or another row becomes current, so the program hears of
// the end first, with the typed title already in place.
LRESULT OnNotify(Frame& frame, const NMHDR& header) {
    const std::string_view name = frame.window.NameOf(header.idFrom);
    switch (header.code) {
        case LVN_BEGINLABELEDITW:
            Raise(frame, name, EventKind::EditBegin, reinterpret_cast<const NMLVDISPINFOW&>(header).item.iItem);
            return FALSE;  // let the edit begin
        case LVN_ENDLABELEDITW: {
            const LVITEMW& item = reinterpret_cast<const NMLVDISPINFOW&>(header).item;
            if (item.pszText == nullptr) return FALSE;  // cancelled: no end event
            frame.window.StoreTitle(name, item.iItem, item.pszText);
            Raise(frame, name, EventKind::EditEnd, item.iItem);
            return TRUE;
        }
        case LVN_ITEMCHANGED: {
            const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
            const bool gainedFocus = (change.uChanged & LVIF_STATE) != 0 && (change.uNewState & LVIS_FOCUSED) != 0 &&
                                     (change.uOldState & LVIS_FOCUSED) == 0;
            if (gainedFocus && !frame.window.ChangingRows()) Raise(frame, name, EventKind::CurrentItemChanged);
            return 0;
        }
        case NM_SETFOCUS:
            Raise(frame, name, EventKind::Focus);
            return 0;
        default:
            return 0;
    }
}

RECT WorkAreaAt(POINT point) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST), &monitor);
    return monitor.rcWork;
}

// The frame can shrink to what the row of controls at the top needs, or to
// the work area when that is smaller; the register list gives up the rest.
void KeepTopRowInView(HWND self, UINT dpi, MINMAXINFO& limits) {
    RECT outer{};
    GetWindowRect(self, &outer);
    const RECT work = WorkAreaAt({outer.left, outer.top});
    limits.ptMinTrackSize.x = std::min<LONG>(Scaled(kWindowRect.width, dpi), work.right - work.left);
    limits.ptMinTrackSize.y = std::min<LONG>(Scaled(kSmallestWindowHeight, dpi), work.bottom - work.top);
}

LRESULT CALLBACK FrameProcedure(HWND self, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(self, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* frame = reinterpret_cast<Frame*>(GetWindowLongPtrW(self, GWLP_USERDATA));
    if (frame == nullptr) return DefWindowProcW(self, message, wParam, lParam);

    switch (message) {
        case WM_CREATE:
            frame->window.BuildControls(self);
            OnWindowCreated(frame->host);
            ShowPortToolTip(frame->window, frame->host.store);
            frame->created = true;
            return 0;
        case WM_DRAWITEM:
            frame->window.DrawLamp(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_SIZE:
            if (frame->created) frame->window.FitToFrame();
            return 0;
        case WM_GETMINMAXINFO:
            if (frame->created) KeepTopRowInView(self, frame->window.Dpi(), *reinterpret_cast<MINMAXINFO*>(lParam));
            return 0;
        case WM_DPICHANGED: {
            const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
            frame->window.SetDpi(HIWORD(wParam));
            SetWindowPos(self, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                         suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY:
            SetWindowLongPtrW(self, GWLP_USERDATA, 0);
            delete frame;
            return DefWindowProcW(self, message, wParam, lParam);
        default:
            break;
    }
    if (!frame->created) return DefWindowProcW(self, message, wParam, lParam);

    switch (message) {
        case WM_COMMAND:
            OnCommand(*frame, wParam);
            return 0;
        case WM_NOTIFY: {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            if (header->code == static_cast<UINT>(NM_CUSTOMDRAW) &&
                frame->window.NameOf(header->idFrom) == control::kRegisterList) {
                return OnCustomDraw(*frame, *reinterpret_cast<NMLVCUSTOMDRAW*>(lParam));
            }
            return OnNotify(*frame, *header);
        }
        case WM_ACTIVATE:
            // As a dialog does: the focused control gets the focus back when
            // the frame is active again (after a dialog, another window or
            // the trend window), not the frame itself, so keys still work.
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus != nullptr && IsChild(self, focus)) frame->focused = focus;
                return 0;
            }
            if (HIWORD(wParam) == 0 && frame->focused != nullptr && IsWindow(frame->focused) &&
                IsChild(self, frame->focused)) {
                SetFocus(frame->focused);
                return 0;
            }
            return DefWindowProcW(self, message, wParam, lParam);
        case WM_TIMER:
            Raise(*frame, frame->window.NameOf(wParam), EventKind::Tick);
            return 0;
        default:
            return DefWindowProcW(self, message, wParam, lParam);
    }
}

}  // namespace

HWND CreateMainFrame(HINSTANCE instance, MainWindow& window, Host& host, std::span<const EventBinding> events) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = FrameProcedure;
    windowClass.hInstance = instance;
    // The icon holds 16, 32 and 48 px renderings; each place takes its own size.
    windowClass.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                      GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(
        instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    RegisterClassExW(&windowClass);

    // Resizable: the register list takes the change of size.
    constexpr DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    // The usual corner lies on the primary monitor, whose work area the system keeps.
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const UINT dpi = SystemDpi();
    const WindowRect place = FitInWorkArea(
        {kWindowRect.left, kWindowRect.top, Scaled(kWindowRect.width, dpi), Scaled(kWindowRect.height, dpi)},
        {work.left, work.top, work.right - work.left, work.bottom - work.top});
    return CreateWindowExW(0, kClassName, Widen(kWindowCaption).c_str(), style, place.left, place.top, place.width,
                           place.height, nullptr, nullptr, instance, new Frame{window, host, events});
}
