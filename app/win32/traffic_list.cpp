/*
 * Backs a virtual list view with the traffic log without copying rows into it: ShowTrafficRows
 * only sets the row count, and the view asks for each visible cell's text through FillTrafficCell
 * and for its colour through DrawTrafficRow. Columns follow kTrafficHeadings in order, so a
 * subitem index maps back to its heading's TrafficColumn. The log's text can also go to the
 * clipboard with CRLF line ends, or to a file byte for byte.
 */
#include "app/win32/traffic_list.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "app/win32/dpi.h"
#include "app/win32/wide_text.h"
#include "messages/messages.h"

namespace {

// Windows' own line ends, so that Notepad shows the lines.
std::wstring WithCrLf(const std::wstring& text) {
    std::wstring out;
    // Reserves about one extra character per 32 for the carriage returns that get inserted.
    out.reserve(text.size() + text.size() / 32);
    for (wchar_t c : text) {
        // A lone LF gets a CR before it, and an existing CRLF is left alone, so "a\nb\r\nc"
        // becomes "a\r\nb\r\nc".
        if (c == L'\n' && (out.empty() || out.back() != L'\r')) out += L'\r';
        out += c;
    }
    return out;
}

}  // namespace

HWND CreateTrafficList(HWND parent, UINT_PTR id) {
    // Owner data: the log holds the rows, the list only shows them.
    HWND list =
        CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                        WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS, 0, 0,
                        0, 0, parent, reinterpret_cast<HMENU>(id), nullptr, nullptr);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    int column = 0;
    for (const TrafficHeading& heading : kTrafficHeadings) {
        std::wstring title = Widen(Say(heading.title));
        LVCOLUMNW entry{};
        entry.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        entry.cx = heading.width;
        entry.pszText = title.data();
        entry.iSubItem = column;
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&entry));
        ++column;
    }
    return list;
}

void SetTrafficColumnWidths(HWND list, UINT dpi) {
    int column = 0;
    for (const TrafficHeading& heading : kTrafficHeadings) {
        // Widths are scaled for the given DPI, and indices match the order in which the columns
        // were inserted.
        SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column++), Scaled(heading.width, dpi));
    }
}

void ShowTrafficRows(HWND list, const TrafficLog& log) {
    const int shown = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    const int top = static_cast<int>(SendMessageW(list, LVM_GETTOPINDEX, 0, 0));
    const int perPage = static_cast<int>(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0));
    // Following is decided before the count changes: with top 90, 10 rows per page and 100 shown,
    // the end was visible, so the new last row is scrolled into view; a user who has scrolled up
    // keeps the place.
    const bool atEnd = top + perPage >= shown;
    const int rows = static_cast<int>(log.size());
    // LVSICF_NOSCROLL keeps the view still, so only the explicit call below scrolls, and only when
    // following.
    SendMessageW(list, LVM_SETITEMCOUNT, static_cast<WPARAM>(rows), LVSICF_NOSCROLL);
    if (atEnd && rows > 0) SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(rows - 1), FALSE);
    // The last row's verdict may have changed (an unanswered request).
    if (rows > 0) SendMessageW(list, LVM_REDRAWITEMS, static_cast<WPARAM>(rows - 1), rows - 1);
}

void FillTrafficCell(NMLVDISPINFOW& request, const TrafficLog& log, std::wstring& buffer) {
    LVITEMW& item = request.item;
    if ((item.mask & LVIF_TEXT) == 0 || item.iItem < 0 || static_cast<size_t>(item.iItem) >= log.size() ||
        item.iSubItem < 0 || static_cast<size_t>(item.iSubItem) >= kTrafficHeadings.size()) {
        return;
    }
    const TrafficColumn column = kTrafficHeadings[static_cast<size_t>(item.iSubItem)].column;
    buffer = Widen(CellText(log[static_cast<size_t>(item.iItem)], column));
    // The full text stays in buffer; with no room given, nothing is copied.
    if (item.cchTextMax <= 0) return;
    // One character is kept for the terminator, so with cchTextMax 5 a 7-character cell shows its
    // first 4.
    const size_t room = static_cast<size_t>(item.cchTextMax) - 1;
    const size_t length = std::min(room, buffer.size());
    std::memcpy(item.pszText, buffer.data(), length * sizeof(wchar_t));
    item.pszText[length] = L'\0';
}

LRESULT DrawTrafficRow(NMLVCUSTOMDRAW& draw, const TrafficLog& log) {
    // Asks for a notification per item and then per subitem, so each cell gets its own text
    // colour.
    switch (draw.nmcd.dwDrawStage) {
        case CDDS_PREPAINT:
            return CDRF_NOTIFYITEMDRAW;
        case CDDS_ITEMPREPAINT:
            return CDRF_NOTIFYSUBITEMDRAW;
        case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
            // Out-of-range rows or columns fall back to the normal window text colour.
            const size_t row = draw.nmcd.dwItemSpec;
            const auto column = static_cast<size_t>(draw.iSubItem);
            const bool trouble = row < log.size() && column < kTrafficHeadings.size() &&
                                 IsTroubleCell(log[row], kTrafficHeadings[column].column);
            draw.clrText =
                trouble ? RGB(kTroubleInk.red, kTroubleInk.green, kTroubleInk.blue) : GetSysColor(COLOR_WINDOWTEXT);
            // CDRF_NEWFONT makes the list apply the colour set in clrText.
            return CDRF_NEWFONT;
        }
        default:
            return CDRF_DODEFAULT;
    }
}

bool CopyToClipboard(HWND owner, const std::string& utf8) {
    const std::wstring text = WithCrLf(Widen(utf8));
    if (!OpenClipboard(owner)) return false;
    EmptyClipboard();
    // Counts the terminating null, which CF_UNICODETEXT data needs.
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    bool placed = false;
    if (memory != nullptr) {
        std::memcpy(GlobalLock(memory), text.c_str(), bytes);
        GlobalUnlock(memory);
        placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        if (!placed) GlobalFree(memory);  // the clipboard owns it only once placed
    }
    CloseClipboard();
    return placed;
}

std::string SaveTextFile(const std::wstring& path, const std::string& text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return Say(Message::TrafficFileNotCreated, {{"path", Narrow(path)}});
    }
    DWORD written = 0;
    // Success needs every byte written, not only a call that returned true.
    const bool whole =
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
    const bool closed = CloseHandle(file) != 0;
    if (!whole || !closed) {
        return Say(Message::TrafficWriteFailed, {{"path", Narrow(path)}});
    }
    return "";
}
