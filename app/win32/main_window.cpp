#include "app/win32/main_window.h"

#include <commctrl.h>
#include <uxtheme.h>

#include <cstdlib>
#include <utility>

#include "app/win32/wide_text.h"

namespace {

// Child and timer ids start here; lower ones are free for the frame's own use.
constexpr UINT_PTR kFirstControlId = 100;
// A drop-down list's window also covers its opened list.
constexpr int kDropDownHeight = 300;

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

ClassAndStyle ClassFor(const ControlLayout& entry) {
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

HFONT MessageFont() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    return CreateFontIndirectW(&metrics.lfMessageFont);
}

HFONT BoldLabelFont() {
    LOGFONTW font{};
    font.lfHeight = -16;  // character height, without internal leading
    font.lfWeight = FW_BOLD;
    font.lfCharSet = GB2312_CHARSET;
    return CreateFontIndirectW(&font);
}

}  // namespace

MainWindow::~MainWindow() {
    if (font_ != nullptr) DeleteObject(font_);
    if (boldFont_ != nullptr) DeleteObject(boldFont_);
}

void MainWindow::BuildControls(HWND frame) {
    frame_ = frame;
    font_ = MessageFont();
    boldFont_ = BoldLabelFont();
    UINT_PTR id = kFirstControlId;
    for (const ControlLayout& entry : WindowControls()) {
        controls_.emplace(entry.name, Control{entry.kind, id, Create(entry, id)});
        ++id;
    }
    toolTip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, frame, nullptr, nullptr,
                               nullptr);
    // Room for several lines: the lamp's tip tells the state and the reasons.
    SendMessageW(toolTip_, TTM_SETMAXTIPWIDTH, 0, 480);
}

HWND MainWindow::Create(const ControlLayout& entry, UINT_PTR id) {
    const ClassAndStyle kind = ClassFor(entry);
    if (kind.className == nullptr) return nullptr;
    const DWORD style = WS_CHILD | WS_CLIPSIBLINGS | kind.style | (entry.visible ? WS_VISIBLE : 0);
    const int height = entry.kind == ControlKind::DropDownList ? entry.height + kDropDownHeight : entry.height;
    const std::wstring text = Widen(entry.kind == ControlKind::PasswordBox ? DevicePassword() : std::string(entry.text));
    HWND control = CreateWindowExW(kind.exStyle, kind.className, text.c_str(), style, entry.left, entry.top,
                                   entry.width, height, frame_, reinterpret_cast<HMENU>(id), nullptr, nullptr);
    // Later entries of the table lie above earlier ones (the interval box
    // over the check box's gap).
    SetWindowPos(control, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(entry.name == kBoldLabel ? boldFont_ : font_), FALSE);

    switch (entry.kind) {
    case ControlKind::DropDownList:
        for (const std::string& item : ListItems(entry.name)) {
            SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(item).c_str()));
        }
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
    for (const auto& [name, control] : controls_) {
        if (control.id == id) return name;
    }
    return {};
}

HWND MainWindow::Handle(std::string_view control) const { return At(control).handle; }

void MainWindow::DrawLamp(const DRAWITEMSTRUCT& item) const {
    const std::string_view name = NameOf(item.CtlID);
    const auto colour = colours_.find(name);
    const COLORREF fill = colour == colours_.end() ? RGB(0, 0, 0) : colour->second;
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_BTNFACE));
    HBRUSH brush = CreateSolidBrush(fill);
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
    if (selected == CB_ERR) return "";
    std::wstring text(static_cast<size_t>(SendMessageW(box, CB_GETLBTEXTLEN, static_cast<WPARAM>(selected), 0)) + 1,
                      L'\0');
    const LRESULT length =
        SendMessageW(box, CB_GETLBTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(text.data()));
    text.resize(length == CB_ERR ? 0 : static_cast<size_t>(length));
    return Narrow(text);
}

int MainWindow::SelectedIndex(std::string_view control) const {
    const LRESULT selected = SendMessageW(Handle(control), CB_GETCURSEL, 0, 0);
    return selected == CB_ERR ? -1 : static_cast<int>(selected);
}

void MainWindow::SetSelectedIndex(std::string_view control, int index) {
    HWND box = Handle(control);
    const int count = static_cast<int>(SendMessageW(box, CB_GETCOUNT, 0, 0));
    const int selected = index >= 0 && index < count ? index : -1;
    SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

std::string MainWindow::Content(std::string_view control) const { return Narrow(TextOf(Handle(control))); }

void MainWindow::SetContent(std::string_view control, std::string_view text) {
    SetWindowTextW(Handle(control), Widen(text).c_str());
}

void MainWindow::AppendContent(std::string_view control, std::string_view text) {
    HWND box = Handle(control);
    SetWindowTextW(box, (TextOf(box) + Widen(text)).c_str());
}

bool MainWindow::Checked(std::string_view control) const {
    return SendMessageW(Handle(control), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void MainWindow::SetChecked(std::string_view control, bool checked) {
    SendMessageW(Handle(control), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void MainWindow::SetTimerPeriod(std::string_view control, int milliseconds) {
    const UINT_PTR id = At(control).id;
    // A negative period (a negative interval typed) stops the timer as 0 does.
    if (milliseconds <= 0) {
        KillTimer(frame_, id);
    } else {
        SetTimer(frame_, id, static_cast<UINT>(milliseconds), nullptr);
    }
}

std::uint32_t MainWindow::Colour(std::string_view control) const {
    At(control);
    const auto colour = colours_.find(control);
    return colour == colours_.end() ? 0 : colour->second;
}

void MainWindow::SetColour(std::string_view control, std::uint32_t colour) {
    HWND lamp = Handle(control);
    colours_[std::string(control)] = colour;
    InvalidateRect(lamp, nullptr, TRUE);
}

void MainWindow::DeleteRow(std::string_view list, int row) {
    HWND view = Handle(list);
    if (row < 0 || row >= static_cast<int>(SendMessageW(view, LVM_GETITEMCOUNT, 0, 0))) return;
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
    changingRows_ = true;
    SendMessageW(Handle(list), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    changingRows_ = false;
}

void MainWindow::SetListText(HWND list, int row, int column, const std::wstring& text) {
    std::wstring copy = text;
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = copy.data();
    changingRows_ = true;
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    changingRows_ = false;
}

void MainWindow::SetCellText(std::string_view list, int row, int column, std::string_view text) {
    SetListText(Handle(list), row, column, Widen(text));
}

void MainWindow::StoreTitle(std::string_view list, int row, const wchar_t* title) {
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
        if (length + 1 < text.size()) {
            text.resize(length);
            return Narrow(text);
        }
        text.resize(text.size() * 2);
    }
}

void MainWindow::SetToolTip(std::string_view control, std::string_view text) {
    HWND target = Handle(control);
    std::wstring tip = Widen(text);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = frame_;
    tool.uId = reinterpret_cast<UINT_PTR>(target);
    tool.lpszText = tip.data();
    if (tools_.insert(target).second) {
        SendMessageW(toolTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    } else {
        SendMessageW(toolTip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void MainWindow::Delay(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

void MainWindow::EnableVisualStyles() {
    // The manifest gives the common controls their themed look; the list
    // takes the Explorer theme on top.
    for (const auto& [name, control] : controls_) {
        if (control.kind == ControlKind::ListView) SetWindowTheme(control.handle, L"Explorer", nullptr);
    }
}
