/*
 * Runs the trend and traffic window, a top-level window with two tab pages over a status line. The
 * trend page has the span list, pause button, readout, chart and tick list; the traffic page has
 * the copy and save buttons and the traffic list. model_ holds the readings, ticks, traffic and
 * status. The Add*, Show* and Mark* calls update model_ first and touch controls only once window_
 * exists; new ticks arriving before Create wait in unlisted_. TrendProcedure routes messages to
 * OnMessage, which dispatches to OnCommand and OnNotify; these change model_ and then redraw the
 * chart or the traffic list. SetDpi rebuilds the font, swatches and layout whenever the DPI
 * changes.
 */
#include "app/win32/trend_window.h"

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "app/win32/dpi.h"
#include "app/local_clock/local_clock.h"
#include "app/win32/save_dialog.h"
#include "app/win32/traffic_list.h"
#include "app/win32/trend_painter.h"
#include "app/win32/wide_text.h"
#include "control/file_names.h"
#include "messages/messages.h"

namespace {

constexpr wchar_t kClassName[] = L"QAVN_M30517_TrendWindow";
constexpr char kCaption[] = "趋势与记录";
constexpr int kTrendTab = 0;
constexpr int kTrafficTab = 1;
// TrendControl value 3, for example, gets child id 4. OnCommand and OnNotify subtract kFirstId
// again to recover the control.
constexpr UINT_PTR kFirstId = 1;  // child ids: kFirstId + TrendControl

// The layout, in 96-DPI pixels.
constexpr int kWidth = 960;
constexpr int kHeight = 560;
constexpr int kMargin = 8;
constexpr int kRowHeight = 24;
constexpr int kStatusHeight = 50;  // three lines: a held refresh, then the recording's two
constexpr int kTicksWidth = 210;
constexpr int kSwatchSize = 12;

UINT_PTR IdOf(TrendControl which) { return kFirstId + static_cast<UINT_PTR>(which); }

// Tabs and RecordingStatus belong to neither page, so ShowTab leaves them as they are.
bool OnTrendTab(TrendControl which) {
    switch (which) {
        case TrendControl::SpanLabel:
        case TrendControl::Span:
        case TrendControl::Pause:
        case TrendControl::Readout:
        case TrendControl::Chart:
        case TrendControl::TicksLabel:
        case TrendControl::Ticks:
            return true;
        default:
            return false;
    }
}

bool OnTrafficTab(TrendControl which) {
    return which == TrendControl::TrafficLabel || which == TrendControl::Copy || which == TrendControl::Save ||
           which == TrendControl::Traffic;
}

HWND Child(HWND parent, const wchar_t* className, const std::string& text, DWORD style, TrendControl which,
           DWORD exStyle = 0) {
    // Controls are created at zero size and placed by LayOut. Those without WS_VISIBLE stay hidden
    // until ShowTab shows their page. WS_CLIPSIBLINGS keeps them from painting over each other and
    // the tab control.
    return CreateWindowExW(exStyle, className, Widen(text).c_str(), WS_CHILD | WS_CLIPSIBLINGS | style, 0, 0, 0, 0,
                           parent, reinterpret_cast<HMENU>(IdOf(which)), nullptr, nullptr);
}

std::wstring TextOf(HWND control) {
    // The extra character leaves room for the terminator. The string is cut back to the count
    // actually copied, so an empty control gives an empty string.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

int TextWidth(HWND control, HFONT font) {
    const std::wstring text = TextOf(control);
    HDC dc = GetDC(control);
    // A DC from GetDC carries the default font, not the control's WM_SETFONT one, so the font is
    // selected before measuring.
    const HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return static_cast<int>(size.cx);
}

void Place(HWND control, int left, int top, int width, int height) {
    // When the window is smaller than the layout needs, negative sizes become 0.
    SetWindowPos(control, nullptr, left, top, std::max(0, width), std::max(0, height), SWP_NOZORDER | SWP_NOACTIVATE);
}

// A short line in the register's colour, beside its tick, `size` pixels square.
int AddSwatch(HIMAGELIST swatches, int address, int size) {
    // The colour picture is black except for the line. The mask is white except for the line, so
    // the image list draws only the line. At 18 pixels the line is {1, 7, 16, 12}.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP picture = CreateCompatibleBitmap(screen, size, size);
    HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
    const HGDIOBJ old = SelectObject(dc, picture);
    const RECT all{0, 0, size, size};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    HBRUSH colour = CreateSolidBrush(SeriesColour(address));
    // At 12 pixels: from 1 to 11 across, 5 to 8 down.
    const RECT line{size / 12, size * 5 / 12, size * 11 / 12, size * 8 / 12};
    FillRect(dc, &line, colour);
    DeleteObject(colour);
    // The mask is white (transparent) but for the line.
    SelectObject(dc, mask);
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    FillRect(dc, &line, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // Both bitmaps are selected out before ImageList_Add, which copies them; they are deleted
    // afterwards.
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    const int index = ImageList_Add(swatches, picture, mask);
    DeleteObject(picture);
    DeleteObject(mask);
    return index;
}

// Beside the owner where it fits, else moved and shrunk into the work area
// of the owner's monitor, so that its caption and buttons stay in reach.
RECT PlaceWithin(const RECT& work, int left, int top, int width, int height) {
    // Width and height are capped first, so each clamp's lower bound never exceeds its upper
    // bound. In a 1920-wide work area, a 960-wide window asked for at left 1800 moves to left 960.
    width = std::min<int>(width, work.right - work.left);
    height = std::min<int>(height, work.bottom - work.top);
    left = std::clamp<int>(left, work.left, work.right - width);
    top = std::clamp<int>(top, work.top, work.bottom - height);
    return {left, top, left + width, top + height};
}

LRESULT CALLBACK TrendProcedure(HWND self, UINT message, WPARAM wParam, LPARAM lParam) {
    // The TrendWindow pointer arrives as the creation parameter and is kept in the window's user
    // data.
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(self, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* trend = reinterpret_cast<TrendWindow*>(GetWindowLongPtrW(self, GWLP_USERDATA));
    // Until CreateWindowExW returns, window_ is still null, so messages during creation go to
    // DefWindowProcW. The same happens after the destructor or WM_NCDESTROY clears the user data.
    if (trend == nullptr || trend->Handle() != self) {
        if (message == WM_NCDESTROY) SetWindowLongPtrW(self, GWLP_USERDATA, 0);
        return DefWindowProcW(self, message, wParam, lParam);
    }
    return trend->OnMessage(message, wParam, lParam);
}

}  // namespace

TrendWindow::TrendWindow() : model_(UtcOffsetSecondsAt), pane_{model_.data, model_.view, {}, {}, 0} {
    // When the chart reports hover text, the readout shows it. Empty text shows the hint again.
    pane_.hovered = [this](const std::string& text) {
        SetWindowTextW(Control(TrendControl::Readout), Widen(text.empty() ? Say(Message::ReadoutHint) : text).c_str());
    };
}

TrendWindow::~TrendWindow() {
    if (window_ != nullptr) {
        // The user data is cleared before DestroyWindow, so messages sent during destruction no
        // longer reach this object. The font and image list are freed only after the controls
        // using them are gone.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    if (font_ != nullptr) DeleteObject(font_);
    if (swatches_ != nullptr) ImageList_Destroy(swatches_);
}

void TrendWindow::Create(HWND owner) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = TrendProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    // The icons come from the owner's class.
    windowClass.hIcon = reinterpret_cast<HICON>(GetClassLongPtrW(owner, GCLP_HICON));
    windowClass.hIconSm = reinterpret_cast<HICON>(GetClassLongPtrW(owner, GCLP_HICONSM));
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    RegisterClassExW(&windowClass);  // fails harmlessly once registered

    const UINT dpi = WindowDpi(owner);
    RECT ownerPlace{};
    GetWindowRect(owner, &ownerPlace);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor);
    // The first size and offset use the owner's DPI. Once created, the window is asked for its own
    // DPI, since it may lie on another monitor.
    const int offset = Scaled(32, dpi);
    const RECT place = PlaceWithin(monitor.rcWork, ownerPlace.left + offset, ownerPlace.top + offset,
                                   Scaled(kWidth, dpi), Scaled(kHeight, dpi));
    window_ = CreateWindowExW(0, kClassName, Widen(kCaption).c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, place.left,
                              place.top, place.right - place.left, place.bottom - place.top, owner, nullptr,
                              windowClass.hInstance, this);
    dpi_ = WindowDpi(window_);
    // Order matters: controls must exist before SetDpi gives them the font and lays them out.
    // ShowTab then hides the traffic page. Ticks queued before creation are listed and unlisted_
    // is emptied, and traffic gathered so far is shown.
    BuildControls();
    SetDpi(WindowDpi(window_));
    ShowTab(kTrendTab);
    ListNewTicks(std::exchange(unlisted_, {}));
    ShowTrafficRows(Control(TrendControl::Traffic), model_.traffic);
}

void TrendWindow::BuildControls() {
    HWND tabs = Child(window_, WC_TABCONTROLW, "", WS_VISIBLE | WS_TABSTOP, TrendControl::Tabs);
    for (const Message title : {Message::TrendTab, Message::TrafficTab}) {
        std::wstring text = Widen(Say(title));
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text.data();
        // Each tab is appended at the current count, so the trend tab gets index 0 and the traffic
        // tab index 1, matching kTrendTab and kTrafficTab.
        const auto at = SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0);
        SendMessageW(tabs, TCM_INSERTITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item));
    }
    controls_[static_cast<size_t>(TrendControl::Tabs)] = tabs;

    auto set = [this](TrendControl which, HWND handle) { controls_[static_cast<size_t>(which)] = handle; };
    set(TrendControl::SpanLabel, Child(window_, WC_STATICW, Say(Message::TimeSpanLabel),
                                       SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE, TrendControl::SpanLabel));
    HWND span = Child(window_, WC_COMBOBOXW, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, TrendControl::Span);
    for (TimeSpan each : kTimeSpans) {
        SendMessageW(span, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(TimeSpanText(each)).c_str()));
    }
    // The list holds kTimeSpans in order, so a combo index is the index that ChooseSpan takes.
    SendMessageW(span, CB_SETCURSEL, static_cast<WPARAM>(SpanIndex(model_.view)), 0);
    set(TrendControl::Span, span);
    // A push button that stays down while paused.
    set(TrendControl::Pause, Child(window_, WC_BUTTONW, Say(Message::PauseButton),
                                   BS_AUTOCHECKBOX | BS_PUSHLIKE | WS_TABSTOP, TrendControl::Pause));
    set(TrendControl::Readout, Child(window_, WC_STATICW, Say(Message::ReadoutHint),
                                     SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE | SS_ENDELLIPSIS, TrendControl::Readout));
    set(TrendControl::Chart, CreateTrendChart(window_, IdOf(TrendControl::Chart), pane_));
    set(TrendControl::TicksLabel,
        Child(window_, WC_STATICW, Say(Message::DrawnRegistersLabel), SS_LEFT | SS_NOPREFIX, TrendControl::TicksLabel));
    // Single column, no header, with checkboxes. Each row's lParam holds the register address.
    HWND ticks = Child(window_, WC_LISTVIEWW, "",
                       LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP,
                       TrendControl::Ticks, WS_EX_CLIENTEDGE);
    SendMessageW(ticks, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    column.cx = kTicksWidth;
    SendMessageW(ticks, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    set(TrendControl::Ticks, ticks);

    set(TrendControl::TrafficLabel, Child(window_, WC_STATICW, Say(Message::TrafficLabel),
                                          SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE, TrendControl::TrafficLabel));
    set(TrendControl::Copy,
        Child(window_, WC_BUTTONW, Say(Message::CopyButton), BS_PUSHBUTTON | WS_TABSTOP, TrendControl::Copy));
    set(TrendControl::Save,
        Child(window_, WC_BUTTONW, Say(Message::SaveAsTextButton), BS_PUSHBUTTON | WS_TABSTOP, TrendControl::Save));
    set(TrendControl::Traffic, CreateTrafficList(window_, IdOf(TrendControl::Traffic)));
    set(TrendControl::RecordingStatus, Child(window_, WC_STATICW, StatusText(model_),
                                             WS_VISIBLE | SS_LEFT | SS_NOPREFIX, TrendControl::RecordingStatus));

    // The tab control goes below its pages' controls, which are its siblings.
    SetWindowPos(tabs, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TrendWindow::SetDpi(UINT dpi) {
    dpi_ = dpi;
    // The new font is given to every control before the old one is deleted, so no control is ever
    // left using a deleted font.
    HFONT old = font_;
    const LOGFONTW message = MessageFontAt(dpi);
    font_ = CreateFontIndirectW(&message);
    for (HWND control : controls_) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    if (old != nullptr) DeleteObject(old);
    SetTrafficColumnWidths(Control(TrendControl::Traffic), dpi);
    MakeSwatches();
    LayOut();
}

// The swatches at the window's DPI, for the ticks listed so far and to come.
void TrendWindow::MakeSwatches() {
    HWND ticks = Control(TrendControl::Ticks);
    const int size = Scaled(kSwatchSize, dpi_);
    HIMAGELIST old = swatches_;
    // A fresh list at the new size replaces the old one. Each row's image is rebuilt from the
    // address in its lParam, and the old list is destroyed only once the list view holds the new
    // one.
    swatches_ = ImageList_Create(size, size, ILC_COLOR24 | ILC_MASK, 8, 8);
    SendMessageW(ticks, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(swatches_));
    const int rows = static_cast<int>(SendMessageW(ticks, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < rows; ++row) {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        SendMessageW(ticks, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        item.mask = LVIF_IMAGE;
        item.iImage = AddSwatch(swatches_, static_cast<int>(item.lParam), size);
        SendMessageW(ticks, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    if (old != nullptr) ImageList_Destroy(old);
}

void TrendWindow::LayOut() {
    RECT client{};
    GetClientRect(window_, &client);
    const auto s = [this](int pixels) { return Scaled(pixels, dpi_); };
    const int margin = s(kMargin);
    const int statusHeight = s(kStatusHeight);
    const int row = s(kRowHeight);

    Place(Control(TrendControl::RecordingStatus), margin, client.bottom - margin - statusHeight,
          client.right - 2 * margin, statusHeight);
    HWND tabs = Control(TrendControl::Tabs);
    Place(tabs, margin, margin, client.right - 2 * margin, client.bottom - 3 * margin - statusHeight);
    RECT page{};
    GetWindowRect(tabs, &page);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&page), 2);
    // The tab window's rectangle is mapped into client coordinates. TCM_ADJUSTRECT with FALSE
    // shrinks it to the page area, and InflateRect insets it by 4.
    SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
    InflateRect(&page, -s(4), -s(4));

    // The trend page: the controls along the top, the chart and the ticks below.
    int x = page.left;
    const int labelWidth = TextWidth(Control(TrendControl::SpanLabel), font_) + s(2);
    Place(Control(TrendControl::SpanLabel), x, page.top, labelWidth, row);
    x += labelWidth;
    // The extra 200 is the height of the open drop-down list.
    Place(Control(TrendControl::Span), x, page.top, s(120), row + s(200));
    x += s(120) + s(6);
    Place(Control(TrendControl::Pause), x, page.top, s(70), row);
    x += s(70) + s(12);
    Place(Control(TrendControl::Readout), x, page.top, page.right - x, row);
    // Both pages start their main control at `middle`, one row plus a gap below the top row.
    const int middle = page.top + row + s(6);
    const int ticksLeft = page.right - s(kTicksWidth);
    Place(Control(TrendControl::Chart), page.left, middle, ticksLeft - s(6) - page.left, page.bottom - middle);
    Place(Control(TrendControl::TicksLabel), ticksLeft, middle, s(kTicksWidth), s(18));
    Place(Control(TrendControl::Ticks), ticksLeft, middle + s(20), s(kTicksWidth), page.bottom - middle - s(20));
    SendMessageW(Control(TrendControl::Ticks), LVM_SETCOLUMNWIDTH, 0, s(kTicksWidth) - s(24));

    // The traffic page: its title and buttons along the top, the list below.
    const int saveWidth = s(110);
    const int copyWidth = s(110);
    // Save is right-aligned and Copy sits 6 pixels to its left; the label takes what is left.
    Place(Control(TrendControl::Save), page.right - saveWidth, page.top, saveWidth, row);
    Place(Control(TrendControl::Copy), page.right - saveWidth - s(6) - copyWidth, page.top, copyWidth, row);
    Place(Control(TrendControl::TrafficLabel), page.left, page.top,
          page.right - saveWidth - copyWidth - s(12) - page.left, row);
    Place(Control(TrendControl::Traffic), page.left, middle, page.right - page.left, page.bottom - middle);
}

void TrendWindow::ShowTab(int index) {
    SendMessageW(Control(TrendControl::Tabs), TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    for (size_t i = 0; i < controls_.size(); ++i) {
        const auto which = static_cast<TrendControl>(i);
        if (OnTrendTab(which)) ShowWindow(controls_[i], index == kTrendTab ? SW_SHOW : SW_HIDE);
        if (OnTrafficTab(which)) ShowWindow(controls_[i], index == kTrafficTab ? SW_SHOW : SW_HIDE);
    }
}

void TrendWindow::ShowTrend() {
    ShowTab(kTrendTab);
    // SW_SHOWNORMAL also restores a minimized window.
    ShowWindow(window_, SW_SHOWNORMAL);
    SetForegroundWindow(window_);
}

void TrendWindow::ShowTraffic() {
    ShowTab(kTrafficTab);
    ShowWindow(window_, SW_SHOWNORMAL);
    SetForegroundWindow(window_);
}

void TrendWindow::ShowRecordingStatus(std::string_view text) {
    // The status is kept in model_ even before the window exists; BuildControls shows it from
    // StatusText.
    model_.recordingStatus = std::string(text);
    ShowStatus();
}

void TrendWindow::ShowRefreshHeld(bool held) {
    // Repeated calls with the same state change nothing.
    if (model_.refreshHeld == held) return;
    model_.refreshHeld = held;
    ShowStatus();
}

void TrendWindow::ShowStatus() {
    if (window_ != nullptr) SetWindowTextW(Control(TrendControl::RecordingStatus), Widen(StatusText(model_)).c_str());
}

void TrendWindow::AddReply(double seconds, const DecodedReply& reply) {
    std::vector<NewTick> ticks = AddTrendReply(model_, seconds, reply);
    if (window_ == nullptr) {
        // With no window yet, new ticks wait in unlisted_, and Create lists them.
        unlisted_.insert(unlisted_.end(), ticks.begin(), ticks.end());
        return;
    }
    ListNewTicks(ticks);
    RefreshTrendChart(Control(TrendControl::Chart), pane_);
}

void TrendWindow::ListNewTicks(const std::vector<NewTick>& ticks) {
    HWND list = Control(TrendControl::Ticks);
    for (const NewTick& tick : ticks) {
        std::wstring wide = Widen(tick.text);
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
        item.iItem = tick.row;
        item.pszText = wide.data();
        item.lParam = tick.address;
        item.iImage = AddSwatch(swatches_, tick.address, Scaled(kSwatchSize, dpi_));
        // The flag makes OnNotify ignore the LVN_ITEMCHANGED notices that inserting a row and
        // setting its check raise. Without it, the listing would echo back into SetTicked.
        fillingTicks_ = true;
        const auto at = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        ListView_SetCheckState(list, at, tick.ticked ? TRUE : FALSE);
        fillingTicks_ = false;
    }
}

void TrendWindow::OnTickChanged(int row) {
    HWND ticks = Control(TrendControl::Ticks);
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (!SendMessageW(ticks, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return;
    // The address comes from the row's lParam. The check state read is the new one.
    SetTicked(model_, static_cast<int>(item.lParam), ListView_GetCheckState(ticks, row) != 0);
    RefreshTrendChart(Control(TrendControl::Chart), pane_);
}

void TrendWindow::OnPauseClicked() {
    HWND pause = Control(TrendControl::Pause);
    // BS_AUTOCHECKBOX toggles the check before BN_CLICKED, so the state read here is already the
    // new one. SetPaused returns the caption the button should now show.
    const Message caption = SetPaused(model_, SendMessageW(pause, BM_GETCHECK, 0, 0) == BST_CHECKED);
    SetWindowTextW(pause, Widen(Say(caption)).c_str());
    RefreshTrendChart(Control(TrendControl::Chart), pane_);
}

void TrendWindow::AddSent(std::int64_t milliseconds, std::span<const std::uint8_t> bytes) {
    AddSentFrame(model_, milliseconds, bytes);
    TrafficChanged();
}

void TrendWindow::AddReceived(std::int64_t milliseconds, std::span<const std::uint8_t> bytes, ReplyVerdict verdict) {
    AddReceivedFrame(model_, milliseconds, bytes, verdict);
    TrafficChanged();
}

void TrendWindow::MarkUnanswered() {
    ::MarkUnanswered(model_.traffic);
    TrafficChanged();
}

void TrendWindow::TrafficChanged() {
    if (window_ != nullptr) ShowTrafficRows(Control(TrendControl::Traffic), model_.traffic);
}

Chart TrendWindow::CurrentChart() const { return ChartOf(Control(TrendControl::Chart), pane_); }

void TrendWindow::OnSaveTraffic() {
    const std::wstring name = Widen(TrafficFileName(LocalTimeOf(std::chrono::system_clock::now())));
    const std::wstring extension = Widen(kTrafficFileExtension);
    const std::wstring path =
        AskForSaveFile(window_, {Widen(Say(Message::SaveTrafficTitle)).c_str(), name.c_str(), extension.c_str(),
                                 Widen(Say(Message::TextFileFilter)).c_str(), true});
    // An empty path means the dialog was cancelled. A non-empty error string from SaveTextFile is
    // shown as a warning.
    if (path.empty()) return;
    const std::string error = SaveTextFile(path, TrafficFileText(model_.traffic));
    if (!error.empty())
        MessageBoxW(window_, Widen(error).c_str(), Widen(Say(Message::SaveTrafficTitle)).c_str(),
                    MB_OK | MB_ICONWARNING);
}

void TrendWindow::OnCommand(WPARAM wParam) {
    // Subtracting kFirstId reverses IdOf.
    const auto which = static_cast<TrendControl>(LOWORD(wParam) - kFirstId);
    const WORD code = HIWORD(wParam);
    if (which == TrendControl::Span && code == CBN_SELCHANGE) {
        const auto index = static_cast<int>(SendMessageW(Control(TrendControl::Span), CB_GETCURSEL, 0, 0));
        if (ChooseSpan(model_, index)) RefreshTrendChart(Control(TrendControl::Chart), pane_);
    } else if (which == TrendControl::Pause && code == BN_CLICKED) {
        OnPauseClicked();
    } else if (which == TrendControl::Copy && code == BN_CLICKED) {
        // CopyToClipboard returns false when the clipboard cannot be had. The user is told it is
        // busy.
        if (!CopyToClipboard(window_, TrafficText(model_.traffic))) {
            MessageBoxW(window_, Widen(Say(Message::ClipboardBusy)).c_str(),
                        Widen(Say(Message::CopyTrafficTitle)).c_str(), MB_OK | MB_ICONWARNING);
        }
    } else if (which == TrendControl::Save && code == BN_CLICKED) {
        OnSaveTraffic();
    }
}

void TrendWindow::OnNotify(NMHDR& header, LRESULT& result) {
    const auto which = static_cast<TrendControl>(header.idFrom - kFirstId);
    if (which == TrendControl::Tabs && header.code == TCN_SELCHANGE) {
        ShowTab(static_cast<int>(SendMessageW(header.hwndFrom, TCM_GETCURSEL, 0, 0)));
    } else if (which == TrendControl::Ticks && header.code == LVN_ITEMCHANGED && !fillingTicks_) {
        const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
        // Under LVS_EX_CHECKBOXES the check lives in the state-image bits. A change there is a
        // tick; selection and focus changes are ignored.
        const bool tickChanged =
            (change.uChanged & LVIF_STATE) != 0 && ((change.uNewState ^ change.uOldState) & LVIS_STATEIMAGEMASK) != 0;
        if (tickChanged && change.iItem >= 0) OnTickChanged(change.iItem);
    } else if (which == TrendControl::Traffic && header.code == LVN_GETDISPINFOW) {
        // cellBuffer_ is a member, so text handed back through the notification stays alive after
        // OnNotify returns.
        FillTrafficCell(reinterpret_cast<NMLVDISPINFOW&>(header), model_.traffic, cellBuffer_);
    } else if (which == TrendControl::Traffic && header.code == NM_CUSTOMDRAW) {
        // The custom-draw answer goes back to the list as the message result.
        result = DrawTrafficRow(reinterpret_cast<NMLVCUSTOMDRAW&>(header), model_.traffic);
    }
}

LRESULT TrendWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE:
            // Closing only hides the window; Show* calls bring it back.
            ShowWindow(window_, SW_HIDE);  // the data and the recording go on
            return 0;
        case WM_SIZE:
            // The check skips layout when WM_SIZE comes before BuildControls has created the tabs.
            if (Control(TrendControl::Tabs) != nullptr) LayOut();
            return 0;
        case WM_GETMINMAXINFO: {
            auto& limits = *reinterpret_cast<MINMAXINFO*>(lParam);
            limits.ptMinTrackSize = {Scaled(560, dpi_), Scaled(360, dpi_)};
            return 0;
        }
        case WM_DPICHANGED: {
            const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
            // SetDpi runs before the resize, so the WM_SIZE it triggers lays out with the new DPI.
            SetDpi(HIWORD(wParam));
            SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                         suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_COMMAND:
            OnCommand(wParam);
            return 0;
        case WM_NOTIFY: {
            LRESULT result = 0;
            OnNotify(*reinterpret_cast<NMHDR*>(lParam), result);
            return result;
        }
        case WM_NCDESTROY: {
            HWND self = window_;
            // Clearing window_ and controls_ makes later status, traffic and reply calls see no
            // window. The destructor then does not destroy the window a second time.
            SetWindowLongPtrW(self, GWLP_USERDATA, 0);
            window_ = nullptr;
            controls_ = {};
            return DefWindowProcW(self, message, wParam, lParam);
        }
        default:
            return DefWindowProcW(window_, message, wParam, lParam);
    }
}
