/*
 * Subclasses a list view so that F2 and a double-click on a row's first column open its label
 * editor. The subclass procedure handles only those two messages, passes every message on to the
 * default handling, and removes itself when the window is destroyed.
 */
#include "app/win32/list_editing.h"

#include <commctrl.h>
#include <windowsx.h>

namespace {

// One id for the single procedure; the same procedure and id pair removes the subclass again.
constexpr UINT_PTR kSubclassId = 1;

int SelectedRow(HWND list) {
    const int focused = ListView_GetNextItem(list, -1, LVNI_FOCUSED | LVNI_SELECTED);
    // The focused row wins when it is also selected; otherwise the first selected row is used, and
    // -1 when none is, which opens nothing.
    return focused >= 0 ? focused : ListView_GetNextItem(list, -1, LVNI_SELECTED);
}

LRESULT CALLBACK ListProcedure(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    switch (message) {
        case WM_KEYDOWN:
            if (wParam == VK_F2) {
                if (const int row = SelectedRow(list); row >= 0) ListView_EditLabel(list, row);
                return 0;
            }
            break;
        case WM_LBUTTONDBLCLK: {
            LVHITTESTINFO hit{};
            hit.pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ListView_SubItemHitTest(list, &hit);
            // The list selects the row first, as on any double-click.
            const LRESULT result = DefSubclassProc(list, message, wParam, lParam);
            // Only a hit on sub-item 0 with LVHT_ONITEM set opens the editor; clicks on other
            // columns or on blank space just select.
            if (hit.iItem >= 0 && hit.iSubItem == 0 && (hit.flags & LVHT_ONITEM) != 0) {
                // The list view must have the focus before it accepts an edit request.
                SetFocus(list);
                ListView_EditLabel(list, hit.iItem);
            }
            return result;
        }
        case WM_NCDESTROY:
            // Removed on the window's last message so the subclass record does not outlive the
            // window.
            RemoveWindowSubclass(list, ListProcedure, kSubclassId);
            break;
        default:
            break;
    }
    return DefSubclassProc(list, message, wParam, lParam);
}

}  // namespace

void OpenEditorOnF2AndDoubleClick(HWND list) { SetWindowSubclass(list, ListProcedure, kSubclassId, 0); }
