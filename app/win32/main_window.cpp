/*
 * Creates the main frame's child controls from the layout table and gives the program access to
 * them by name. BuildControls makes a window for each entry that has one, with ids counting up
 * from kFirstControlId, plus one shared tool tip, then calls SetDpi. SetDpi remakes the fonts and
 * column widths and runs FitToFrame, which places each control at its scaled layout size, gives
 * list views the frame's growth and fits the interval box into the check box's caption. Accessors
 * find controls through At, which aborts on unknown names. DeleteRow followed by InsertRow at the
 * same index keeps the row's selection and scroll position, and changingRows_ marks the code's own
 * list changes.
 */
#include "app/win32/main_window.h"

#include <commctrl.h>
#include <uxtheme.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "app/win32/covering_face.h"
#include "app/win32/dpi.h"
#include "app/win32/list_editing.h"
#include "app/win32/wide_text.h"

namespace {

// Child and timer ids start here; lower ones are free for the frame's own use.
constexpr UINT_PTR kFirstControlId = 100;
// A drop-down list's window also covers its opened list.
constexpr int kDropDownHeight = 300;
// The run of spaces in the check box's caption that the interval box covers.
constexpr wchar_t kGap[] = L"     ";

// Where a check box's caption begins: after the box glyph and the space that
// the button control leaves behind it.
int CheckBoxTextLeft(UINT dpi) { return Scaled(13, dpi) + Scaled(3, dpi); }

// The length excludes the terminator, hence the +1; the string is then cut to the count actually
// copied, so an empty control yields an empty string.
std::wstring TextOf(HWND control) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

struct ClassAndStyle {
    const wchar_t* className;
    DWORD style;
    DWORD exStyle;
};

// Timers and serial ports get a null class, so Create makes no window for them and their stored
// handle stays null.
ClassAndStyle ClassFor(const ControlLayout& entry) {
    // ES_CENTER or ES_LEFT only enters the edit kinds' styles; the other cases ignore it.
    const DWORD centred = entry.centred ? ES_CENTER : ES_LEFT;
    switch (entry.kind) {
        case ControlKind::Label:
            return {WC_STATICW, SS_LEFT | SS_NOPREFIX, 0};
        case ControlKind::DropDownList:
            return {WC_COMBOBOXW, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0};
        case ControlKind::Lamp:
            // SS_NOTIFY lets the pointer reach it, for its tooltip.
            return {WC_STATICW, SS_OWNERDRAW | SS_NOTIFY, 0};
        case ControlKind::PushButton:
            return {WC_BUTTONW, BS_PUSHBUTTON | WS_TABSTOP, 0};
        case ControlKind::CheckBox:
            return {WC_BUTTONW, BS_AUTOCHECKBOX | WS_TABSTOP, 0};
        case ControlKind::EditBox:
            return {WC_EDITW, ES_AUTOHSCROLL | WS_TABSTOP | centred, WS_EX_CLIENTEDGE};
        case ControlKind::PasswordBox:
            return {WC_EDITW, ES_AUTOHSCROLL | ES_PASSWORD | WS_TABSTOP | centred, WS_EX_CLIENTEDGE};
        case ControlKind::MultiLineEditBox:
            return {WC_EDITW, ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP | centred,
                    WS_EX_CLIENTEDGE};
        case ControlKind::ListView:
            return {WC_LISTVIEWW, LVS_REPORT | LVS_EDITLABELS | LVS_SHOWSELALWAYS | WS_TABSTOP, WS_EX_CLIENTEDGE};
        case ControlKind::Timer:
        case ControlKind::SerialPort:
            break;
    }
    return {nullptr, 0, 0};
}

int ColumnFormat(ColumnAlignment alignment) {
    switch (alignment) {
        case ColumnAlignment::Left:
            return LVCFMT_LEFT;
        case ColumnAlignment::Centre:
            return LVCFMT_CENTER;
        case ColumnAlignment::Right:
            return LVCFMT_RIGHT;
    }
    return LVCFMT_LEFT;
}

// How wide the control's caption is drawn in its font.
int CaptionWidth(HWND control) {
    const std::wstring text = TextOf(control);
    HDC dc = GetDC(control);
    // The control's own font is selected so the measurement matches what it draws; the previous
    // object is put back before the DC is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return static_cast<int>(size.cx);
}

HFONT BoldLabelFont(UINT dpi) {
    const std::wstring& face = CoveringFace();
    LOGFONTW font{};
    font.lfHeight = -Scaled(16, dpi);  // character height, without internal leading
    font.lfWeight = FW_BOLD;
    // Asks for a font with the GB2312 character set, in the face CoveringFace gives.
    font.lfCharSet = GB2312_CHARSET;
    // copy leaves room for the terminator, which the zeroed LOGFONTW already holds; a longer face
    // name is cut at LF_FACESIZE - 1 characters.
    face.copy(font.lfFaceName, LF_FACESIZE - 1);
    return CreateFontIndirectW(&font);
}

}  // namespace

// Only the two fonts are deleted here; the child controls and the owned tool tip go with the
// frame.
MainWindow::~MainWindow() {
    if (font_ != nullptr) DeleteObject(font_);
    if (boldFont_ != nullptr) DeleteObject(boldFont_);
}

void MainWindow::BuildControls(HWND frame) {
    frame_ = frame;
    // Ids follow layout-table order, one per entry including timers, whose layout id is also the
    // id SetTimer and WM_TIMER use.
    UINT_PTR id = kFirstControlId;
    for (const ControlLayout& entry : WindowControls()) {
        // emplace keeps the first entry for a repeated name; a later entry's window is still
        // created but no name reaches it.
        controls_.emplace(entry.name, Control{entry.kind, id, Create(entry, id)});
        ++id;
    }
    // Labels go below all: one whose caption in a bold or large font is wider
    // than its place reaches under its neighbour, not over it.
    for (const auto& [name, control] : controls_) {
        if (control.kind == ControlKind::Label) {
            // Labels are not tab stops, so sending them to the bottom leaves the Tab order of the
            // other controls as Create set it.
            SetWindowPos(control.handle, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
    }
    // One tool tip window serves every control; SetToolTip registers each target with it.
    toolTip_ =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, frame, nullptr, nullptr, nullptr);
    OpenEditorOnF2AndDoubleClick(Handle(control::kRegisterList));
    // Runs last because it needs the controls and tool tip in place; it gives the first fonts and
    // the first scaled layout, since Create used unscaled sizes.
    SetDpi(WindowDpi(frame));
}

void MainWindow::SetDpi(UINT dpi) {
    dpi_ = dpi;
    MakeFonts();
    // Room for several lines: the lamp's tip tells the state and the reasons.
    SendMessageW(toolTip_, TTM_SETMAXTIPWIDTH, 0, Scaled(480, dpi));
    for (const auto& [name, control] : controls_) {
        if (control.kind != ControlKind::ListView) continue;
        int column = 0;
        for (const ColumnLayout& heading : RegisterListColumns()) {
            // Columns were inserted at unscaled widths; each DPI change sets them again, which
            // also replaces any width the user dragged.
            SendMessageW(control.handle, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column++), Scaled(heading.width, dpi));
        }
    }
    FitToFrame();
}

void MainWindow::MakeFonts() {
    // The new fonts are made and handed to every control before the old ones are deleted, so no
    // control is left pointing at a deleted font.
    HFONT oldFont = font_;
    HFONT oldBold = boldFont_;
    const LOGFONTW message = MessageFontAt(dpi_);
    font_ = CreateFontIndirectW(&message);
    boldFont_ = BoldLabelFont(dpi_);
    for (const auto& [name, control] : controls_) {
        if (control.handle == nullptr) continue;
        // Only the control named kBoldLabel gets the bold font; TRUE makes each control redraw at
        // once.
        SendMessageW(control.handle, WM_SETFONT, reinterpret_cast<WPARAM>(name == kBoldLabel ? boldFont_ : font_),
                     TRUE);
    }
    if (oldFont != nullptr) DeleteObject(oldFont);
    if (oldBold != nullptr) DeleteObject(oldBold);
}

void MainWindow::FitToFrame() {
    RECT outer{};
    GetWindowRect(frame_, &outer);
    // The growth is the frame's outer size minus the scaled design size; for example, a frame 200
    // px wider than the scaled design width gives each list view 200 px more width.
    const int growWidth = outer.right - outer.left - Scaled(kWindowRect.width, dpi_);
    const int growHeight = outer.bottom - outer.top - Scaled(kWindowRect.height, dpi_);
    for (const ControlLayout& entry : WindowControls()) {
        HWND handle = At(entry.name).handle;
        if (handle == nullptr) continue;
        int width = Scaled(entry.width, dpi_);
        int height = Scaled(entry.height, dpi_);
        if (entry.kind == ControlKind::ListView) {
            // Clamped at 0 so a frame smaller than its design size never yields a negative width
            // or height.
            width = std::max(0, width + growWidth);
            height = std::max(0, height + growHeight);
        } else if (entry.kind == ControlKind::DropDownList) {
            // A drop-down list's height includes its opened list, as in Create.
            height += Scaled(kDropDownHeight, dpi_);
        }
        // A label is never narrower than its caption plus one pixel, so a wide caption in a large
        // font is not clipped while its place stays the same.
        if (entry.kind == ControlKind::Label) width = std::max(width, CaptionWidth(handle) + 1);
        SetWindowPos(handle, nullptr, Scaled(entry.left, dpi_), Scaled(entry.top, dpi_), width, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Runs after the loop because it reads the check box and interval box places that the loop has
    // just set.
    LayOutIntervalGap();
}

// The check box's caption is "每隔     秒自动刷新数据": the interval box sits over
// the five spaces, measured in the caption's own font, and the check box is
// as wide as its caption. The check box leaves the interval box's rectangle
// out of its region, so that the box shows and takes the pointer there while
// Tab still reaches the check box first.
void MainWindow::LayOutIntervalGap() {
    HWND box = Handle(control::kAutoRefreshBox);
    HWND interval = Handle(control::kIntervalBox);
    const std::wstring caption = TextOf(box);
    const size_t gapAt = caption.find(kGap);
    // A caption without the gap leaves both boxes where FitToFrame put them, and no region is set.
    if (gapAt == std::wstring::npos) return;

    HDC dc = GetDC(box);
    HGDIOBJ oldFont = SelectObject(dc, font_);
    SIZE before{}, gap{}, whole{};
    // before is the width up to the gap, gap is the width of the spaces alone and whole is the
    // full caption; std::size(kGap) - 1 leaves out the terminator.
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(gapAt), &before);
    GetTextExtentPoint32W(dc, kGap, static_cast<int>(std::size(kGap) - 1), &gap);
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &whole);
    SelectObject(dc, oldFont);
    ReleaseDC(box, dc);

    RECT boxPlace{};
    GetWindowRect(box, &boxPlace);
    // Both rectangles go from screen coordinates to the frame's client coordinates, which
    // SetWindowPos takes for child windows.
    MapWindowPoints(nullptr, frame_, reinterpret_cast<POINT*>(&boxPlace), 2);
    RECT intervalPlace{};
    GetWindowRect(interval, &intervalPlace);
    MapWindowPoints(nullptr, frame_, reinterpret_cast<POINT*>(&intervalPlace), 2);

    // The button draws its box at its own DPI, which may lag behind a change.
    const int textLeft = CheckBoxTextLeft(WindowDpi(box));
    const int margin = Scaled(1, dpi_);
    // For example, at 96 DPI the text starts 16 px in (13 + 3), so a caption 150 px wide gives a
    // box 170 px wide.
    const int boxWidth = textLeft + static_cast<int>(whole.cx) + Scaled(4, dpi_);  // and room for the focus frame
    const int boxHeight = boxPlace.bottom - boxPlace.top;
    SetWindowPos(box, nullptr, 0, 0, boxWidth, boxHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The interval box starts one scaled pixel past where the gap begins and is the gap's width
    // less a pixel on each side. With the text at 16 px, 40 px before the gap and a 20 px gap at
    // 96 DPI, it spans 57 to 75 px past the check box's left edge.
    const int intervalLeft = boxPlace.left + textLeft + static_cast<int>(before.cx) + margin;
    SetWindowPos(interval, nullptr, intervalLeft, intervalPlace.top, std::max<int>(0, gap.cx - 2 * margin),
                 intervalPlace.bottom - intervalPlace.top, SWP_NOZORDER | SWP_NOACTIVATE);

    // Read back after the move and mapped into the check box's own coordinates, the space its
    // window region uses.
    GetWindowRect(interval, &intervalPlace);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&intervalPlace), 2);
    // The region is the whole check box minus the interval box, so the check box neither paints
    // nor takes clicks there.
    HRGN region = CreateRectRgn(0, 0, boxWidth, boxHeight);
    HRGN hole = CreateRectRgnIndirect(&intervalPlace);
    CombineRgn(region, region, hole, RGN_DIFF);
    DeleteObject(hole);
    SetWindowRgn(box, region, TRUE);  // the window owns the region from here on
}

HWND MainWindow::Create(const ControlLayout& entry, UINT_PTR id) {
    const ClassAndStyle kind = ClassFor(entry);
    // No window for timers and serial ports; the null handle is stored and skipped by the layout
    // and font code.
    if (kind.className == nullptr) return nullptr;
    const DWORD style = WS_CHILD | WS_CLIPSIBLINGS | kind.style | (entry.visible ? WS_VISIBLE : 0);
    // Created at the unscaled layout size; SetDpi rescales it right after BuildControls has made
    // every control.
    const int height = entry.kind == ControlKind::DropDownList ? entry.height + kDropDownHeight : entry.height;
    // A password box starts with DevicePassword's text; every other control starts with its layout
    // text.
    const std::wstring text =
        Widen(entry.kind == ControlKind::PasswordBox ? DevicePassword() : std::string(entry.text));
    HWND control = CreateWindowExW(kind.exStyle, kind.className, text.c_str(), style, entry.left, entry.top,
                                   entry.width, height, frame_, reinterpret_cast<HMENU>(id), nullptr, nullptr);
    // Each control goes below the ones before it: Tab follows this order,
    // which is the table's, the reading order.
    SetWindowPos(control, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    switch (entry.kind) {
        case ControlKind::DropDownList:
            for (const std::string& item : ListItems(entry.name)) {
                SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(item).c_str()));
            }
            // An index of -1 or one past the items leaves the combo box with no selection.
            SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(InitialSelection(entry.name)), 0);
            break;
        case ControlKind::PasswordBox:
            SendMessageW(control, EM_SETPASSWORDCHAR, L'*', 0);
            break;
        case ControlKind::ListView: {
            SendMessageW(control, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
            int column = 0;
            for (const ColumnLayout& heading : RegisterListColumns()) {
                std::wstring title = Widen(heading.title);
                LVCOLUMNW entry{};
                entry.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
                entry.fmt = ColumnFormat(heading.alignment);
                // Unscaled here; SetDpi sets the scaled width.
                entry.cx = heading.width;
                entry.pszText = title.data();
                entry.iSubItem = column;
                SendMessageW(control, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&entry));
                ++column;
            }
            break;
        }
        default:
            break;
    }
    return control;
}

const MainWindow::Control& MainWindow::At(std::string_view name) const {
    const auto found = controls_.find(name);
    if (found == controls_.end()) std::abort();  // a name outside the layout table is a programming error
    return found->second;
}

std::string_view MainWindow::NameOf(UINT_PTR id) const {
    // A linear search by id; an id no control has, such as one of the frame's own below
    // kFirstControlId, gives an empty name.
    for (const auto& [name, control] : controls_) {
        if (control.id == id) return name;
    }
    return {};
}

// Null for timers and serial ports, which have no window.
HWND MainWindow::Handle(std::string_view control) const { return At(control).handle; }

void MainWindow::DrawLamp(const DRAWITEMSTRUCT& item) const {
    const std::string_view name = NameOf(item.CtlID);
    const auto colour = colours_.find(name);
    // A lamp whose colour was never set is drawn black.
    const COLORREF fill = colour == colours_.end() ? RGB(0, 0, 0) : colour->second;
    // The background is filled first so the corners outside the ellipse show the button face
    // colour.
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_BTNFACE));
    HBRUSH brush = CreateSolidBrush(fill);
    // The pen has the fill colour so the outline matches the inside; both are deselected and
    // deleted before returning.
    HPEN pen = CreatePen(PS_SOLID, 1, fill);
    HGDIOBJ oldBrush = SelectObject(item.hDC, brush);
    HGDIOBJ oldPen = SelectObject(item.hDC, pen);
    Ellipse(item.hDC, item.rcItem.left, item.rcItem.top, item.rcItem.right, item.rcItem.bottom);
    SelectObject(item.hDC, oldBrush);
    SelectObject(item.hDC, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

std::string MainWindow::Caption(std::string_view control) const { return Narrow(TextOf(Handle(control))); }

void MainWindow::SetCaption(std::string_view control, std::string_view text) {
    SetWindowTextW(Handle(control), Widen(text).c_str());
}

std::string MainWindow::CurrentText(std::string_view control) const {
    HWND box = Handle(control);
    const LRESULT selected = SendMessageW(box, CB_GETCURSEL, 0, 0);
    // No selection gives an empty string.
    if (selected == CB_ERR) return "";
    std::wstring text(static_cast<size_t>(SendMessageW(box, CB_GETLBTEXTLEN, static_cast<WPARAM>(selected), 0)) + 1,
                      L'\0');
    const LRESULT length =
        SendMessageW(box, CB_GETLBTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(text.data()));
    // A failed read gives an empty string; otherwise the buffer is cut to the copied length.
    text.resize(length == CB_ERR ? 0 : static_cast<size_t>(length));
    return Narrow(text);
}

// -1 when nothing is selected.
int MainWindow::SelectedIndex(std::string_view control) const {
    const LRESULT selected = SendMessageW(Handle(control), CB_GETCURSEL, 0, 0);
    return selected == CB_ERR ? -1 : static_cast<int>(selected);
}

void MainWindow::SetSelectedIndex(std::string_view control, int index) {
    HWND box = Handle(control);
    const int count = static_cast<int>(SendMessageW(box, CB_GETCOUNT, 0, 0));
    // An out-of-range index becomes -1, which clears the selection instead of leaving the old one.
    const int selected = index >= 0 && index < count ? index : -1;
    SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

std::string MainWindow::Content(std::string_view control) const { return Narrow(TextOf(Handle(control))); }

void MainWindow::SetContent(std::string_view control, std::string_view text) {
    SetWindowTextW(Handle(control), Widen(text).c_str());
}

void MainWindow::AppendContent(std::string_view control, std::string_view text) {
    HWND box = Handle(control);
    // The whole text is read and written back, so each append costs as much as the box already
    // holds.
    SetWindowTextW(box, (TextOf(box) + Widen(text)).c_str());
}

// An indeterminate state reads as unchecked.
bool MainWindow::Checked(std::string_view control) const {
    return SendMessageW(Handle(control), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void MainWindow::SetChecked(std::string_view control, bool checked) {
    SendMessageW(Handle(control), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void MainWindow::SetTimerPeriod(std::string_view control, int milliseconds) {
    // The timer runs on the frame under the control's layout id, so its WM_TIMER carries that id
    // back to NameOf.
    const UINT_PTR id = At(control).id;
    // A negative period (a negative interval typed) stops the timer as 0 does.
    if (milliseconds <= 0) {
        KillTimer(frame_, id);
    } else {
        // SetTimer with an id already running replaces that timer's period.
        SetTimer(frame_, id, static_cast<UINT>(milliseconds), nullptr);
    }
}

std::uint32_t MainWindow::Colour(std::string_view control) const {
    // Called only for its abort on a name outside the table.
    At(control);
    const auto colour = colours_.find(control);
    // A lamp never set reads as 0, the same value as black.
    return colour == colours_.end() ? 0 : colour->second;
}

void MainWindow::SetColour(std::string_view control, std::uint32_t colour) {
    HWND lamp = Handle(control);
    // The colour is kept by name and the lamp is repainted, where DrawLamp reads it.
    colours_[std::string(control)] = colour;
    InvalidateRect(lamp, nullptr, TRUE);
}

void MainWindow::DeleteRow(std::string_view list, int row) {
    HWND view = Handle(list);
    if (row < 0 || row >= static_cast<int>(SendMessageW(view, LVM_GETITEMCOUNT, 0, 0))) return;
    // Keeps the row's selected and focused bits and the top visible row, so InsertRow at the same
    // index can restore them.
    kept_ = {row, ListView_GetItemState(view, row, LVIS_SELECTED | LVIS_FOCUSED), ListView_GetTopIndex(view)};
    // Raised while the list changes so that its notifications, read through ChangingRows, are not
    // taken for the user's.
    changingRows_ = true;
    SendMessageW(view, LVM_DELETEITEM, static_cast<WPARAM>(row), 0);
    changingRows_ = false;
}

void MainWindow::InsertRow(std::string_view list, int row, std::string_view title) {
    std::wstring text = Widen(title);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.pszText = text.data();
    HWND view = Handle(list);
    changingRows_ = true;
    SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    // Only an insert at the deleted row's index restores the kept state; kept_ is then reset, so
    // one delete serves one insert.
    if (kept_.row == row) {
        // A state of 0 means the row was neither selected nor focused, so there is nothing to set.
        if (kept_.state != 0) ListView_SetItemState(view, row, kept_.state, LVIS_SELECTED | LVIS_FOCUSED);
        // The list may have scrolled while it was one row short.
        const int drift = kept_.topIndex - ListView_GetTopIndex(view);
        if (drift != 0) {
            RECT first{};
            ListView_GetItemRect(view, 0, &first, LVIR_BOUNDS);
            // The scroll is in pixels, drift rows times the first row's height; for example, 2
            // rows of 20 px scroll 40 px down.
            ListView_Scroll(view, 0, drift * (first.bottom - first.top));
        }
        kept_ = {};
    }
    changingRows_ = false;
}

void MainWindow::SetListText(HWND list, int row, int column, const std::wstring& text) {
    // A copy, because LVITEMW takes a non-const text pointer.
    std::wstring copy = text;
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = copy.data();
    changingRows_ = true;
    // LVM_SETITEMTEXTW reads only iSubItem and pszText from the item.
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    changingRows_ = false;
}

void MainWindow::SetCellText(std::string_view list, int row, int column, std::string_view text) {
    SetListText(Handle(list), row, column, Widen(text));
}

void MainWindow::StoreTitle(std::string_view list, int row, const wchar_t* title) {
    // The typed title goes into column 0, the title column.
    SetListText(Handle(list), row, 0, title);
}

std::string MainWindow::RowTitle(std::string_view list, int row) const {
    HWND view = Handle(list);
    std::wstring text(64, L'\0');
    for (;;) {
        LVITEMW item{};
        item.iSubItem = 0;
        item.pszText = text.data();
        item.cchTextMax = static_cast<int>(text.size());
        const auto length = static_cast<size_t>(
            SendMessageW(view, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)));
        // The text fits only when it leaves at least one spare slot past the terminator. For
        // example, a 63-character title in a 64-slot buffer returns 63, which is not less than 63,
        // so the loop retries with 128.
        if (length + 1 < text.size()) {
            text.resize(length);
            return Narrow(text);
        }
        // Doubling from 64 keeps the number of retries small for long titles.
        text.resize(text.size() * 2);
    }
}

void MainWindow::SetToolTip(std::string_view control, std::string_view text) {
    HWND target = Handle(control);
    std::wstring tip = Widen(text);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // TTF_IDISHWND makes uId the control's handle, and TTF_SUBCLASS lets the tool tip watch that
    // control's mouse messages itself.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = frame_;
    tool.uId = reinterpret_cast<UINT_PTR>(target);
    tool.lpszText = tip.data();
    // The first tip for a control adds a tool; later calls only change its text, so each control
    // has a single tool.
    if (tools_.insert(target).second) {
        SendMessageW(toolTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    } else {
        SendMessageW(toolTip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

// Blocks the calling thread for the whole period, and no message of that thread is handled
// meanwhile.
void MainWindow::Delay(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

void MainWindow::EnableVisualStyles() {
    // The manifest gives the common controls their themed look; the list
    // takes the Explorer theme on top.
    for (const auto& [name, control] : controls_) {
        // Only list views take a theme here.
        if (control.kind == ControlKind::ListView) SetWindowTheme(control.handle, L"Explorer", nullptr);
    }
}
