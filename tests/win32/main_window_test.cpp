// The Win32 window on the real controls, with the serial port and the
// settings store faked: layout, the operations of the Window interface, and
// which handler each message reaches, in which order.
#include "app/win32/main_window.h"

#include "tests/win32/main_window_fixture.h"

#include "app/win32/dpi.h"
#include "app/window_layout.h"
#include "registers/register_map.h"
#include "app/win32/user_language.h"
#include "tests/support/language_scope.h"
#include "tests/support/replies.h"

namespace {

using namespace std::chrono_literals;
using namespace control;

// Checks the caption, then the frame's place: positions are unscaled layout values, sizes are
// scaled by the window's DPI.
TEST_F(MainWindowTest, FrameHasTheCaptionAndOpensAtItsPlaceWhenTheWorkAreaHasRoom) {
    wchar_t caption[256] = {};
    GetWindowTextW(frame, caption, 256);
    EXPECT_EQ(Narrow(caption), kWindowCaption);
    RECT outer;
    GetWindowRect(frame, &outer);
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const UINT dpi = window.Dpi();
    // Only a frame at its usual size must sit at the layout's place; otherwise it must lie inside
    // the work area.
    if (FrameFitsTheWorkArea()) {
        EXPECT_EQ(outer.left, kWindowRect.left);
        EXPECT_EQ(outer.top, kWindowRect.top);
        EXPECT_EQ(outer.right - outer.left, Scaled(kWindowRect.width, dpi));
        EXPECT_EQ(outer.bottom - outer.top, Scaled(kWindowRect.height, dpi));
    } else {
        EXPECT_GE(outer.left, work.left);
        EXPECT_GE(outer.top, work.top);
        EXPECT_LE(outer.right, work.right);
        EXPECT_LE(outer.bottom, work.bottom);
    }
}

// Each layout entry with a window must be built with its class, the style bits it needs, its
// visibility and its scaled place; Timer and SerialPort entries have no window and are skipped.
TEST_F(MainWindowTest, EveryControlIsBuiltAsTheLayoutGivesIt) {
    struct Expected {
        const char* className;
        LONG style;  // bits that must be set
    };
    const auto expected = [](ControlKind kind) -> Expected {
        switch (kind) {
            case ControlKind::Label:
                return {"Static", 0};
            case ControlKind::DropDownList:
                return {"ComboBox", CBS_DROPDOWNLIST};
            case ControlKind::Lamp:
                return {"Static", SS_OWNERDRAW};
            case ControlKind::PushButton:
                return {"Button", BS_PUSHBUTTON};
            case ControlKind::CheckBox:
                return {"Button", BS_AUTOCHECKBOX};
            case ControlKind::EditBox:
                return {"Edit", ES_AUTOHSCROLL};
            case ControlKind::PasswordBox:
                return {"Edit", ES_PASSWORD};
            case ControlKind::MultiLineEditBox:
                return {"Edit", ES_MULTILINE};
            case ControlKind::ListView:
                return {"SysListView32", LVS_REPORT | LVS_EDITLABELS | LVS_SHOWSELALWAYS};
            default:
                return {"", 0};
        }
    };
    int built = 0;
    for (const ControlLayout& entry : WindowControls()) {
        if (entry.kind == ControlKind::Timer || entry.kind == ControlKind::SerialPort) continue;
        SCOPED_TRACE(std::string(entry.name));
        HWND control = window.Handle(entry.name);
        ASSERT_NE(control, nullptr);
        ++built;
        const Expected want = expected(entry.kind);
        const LONG style = GetWindowLongW(control, GWL_STYLE);
        EXPECT_EQ(ClassOf(control), want.className);
        // Every required bit must be set; a label requires none, so only its class is checked.
        EXPECT_EQ(style & want.style, want.style);
        EXPECT_EQ((style & WS_VISIBLE) != 0, entry.visible);
        if (ClassOf(control) == "Edit") {
            // ES_CENTER on an edit control must match the layout's `centred`.
            EXPECT_EQ((style & ES_CENTER) != 0, entry.centred);
        }
        // The register list follows the frame's size; the check box and the
        // interval box are sized from the caption's text (tested apart).
        const UINT dpi = window.Dpi();
        RECT place;
        GetWindowRect(control, &place);
        // The screen rectangle, as two points, is mapped into the frame's client coordinates to
        // compare with the layout.
        MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&place), 2);
        if (entry.name != kIntervalBox) {
            EXPECT_EQ(place.left, Scaled(entry.left, dpi));
        }
        EXPECT_EQ(place.top, Scaled(entry.top, dpi));
        // Sizes of the check box and the interval box come from their captions, so only their
        // positions are compared.
        if (entry.name == kAutoRefreshBox || entry.name == kIntervalBox) continue;
        // The list grows with the frame, so its size matches the layout only when the frame opened
        // at its usual size.
        if (entry.kind == ControlKind::ListView && !FrameFitsTheWorkArea()) continue;
        if (entry.kind == ControlKind::Label) {
            EXPECT_GE(place.right - place.left, Scaled(entry.width, dpi));  // or as wide as its caption
        } else {
            EXPECT_EQ(place.right - place.left, Scaled(entry.width, dpi));
        }
        // Drop-down lists are left out of the height check.
        if (entry.kind != ControlKind::DropDownList) {
            EXPECT_EQ(place.bottom - place.top, Scaled(entry.height, dpi));
        }
    }
    // The number of layout entries that have a window.
    EXPECT_EQ(built, 19);
}

// Labels, buttons and check boxes show the layout's text as caption, edits as content; the
// password box holds DevicePassword() and hides it behind '*'.
TEST_F(MainWindowTest, ControlsStartWithTheirTexts) {
    for (const ControlLayout& entry : WindowControls()) {
        SCOPED_TRACE(std::string(entry.name));
        switch (entry.kind) {
            case ControlKind::Label:
            case ControlKind::PushButton:
            case ControlKind::CheckBox:
                EXPECT_EQ(window.Caption(entry.name), entry.text);
                break;
            case ControlKind::EditBox:
            case ControlKind::MultiLineEditBox:
                EXPECT_EQ(window.Content(entry.name), entry.text);
                break;
            case ControlKind::PasswordBox:
                EXPECT_EQ(window.Content(entry.name), DevicePassword());
                EXPECT_EQ(SendMessageW(window.Handle(entry.name), EM_GETPASSWORDCHAR, 0, 0), L'*');
                break;
            default:
                break;
        }
    }
}

TEST_F(MainWindowTest, DropDownListsOfferTheirItems) {
    for (std::string_view name : {kPortNumber, kDeviceId, kBaudRate}) {
        SCOPED_TRACE(std::string(name));
        HWND box = window.Handle(name);
        const auto items = ListItems(name);
        ASSERT_EQ(SendMessageW(box, CB_GETCOUNT, 0, 0), static_cast<LRESULT>(items.size()));
        // Selecting each index must show its item, so the loop ends on the last item, which for
        // the baud rate list is "115200".
        for (size_t i = 0; i < items.size(); ++i) {
            window.SetSelectedIndex(name, static_cast<int>(i));
            EXPECT_EQ(window.CurrentText(name), items[i]);
        }
    }
    EXPECT_EQ(window.CurrentText(kBaudRate), "115200");
}

TEST_F(MainWindowTest, SelectionOutsideTheListLeavesNoItemSelected) {
    for (int index : {-1, 20, 99}) {
        // Index 3 is selected first so there is a selection for the out-of-range index to clear.
        window.SetSelectedIndex(kPortNumber, 3);
        window.SetSelectedIndex(kPortNumber, index);
        EXPECT_EQ(window.SelectedIndex(kPortNumber), -1) << index;
        EXPECT_EQ(window.CurrentText(kPortNumber), "") << index;
    }
}

// Straight after creation: the built-in register map, COM1 at 9600 baud, lamp colour 0, no rows,
// the port never opened and nothing sent.
TEST_F(MainWindowTest, CreationRanOnWindowCreatedBeforeAnythingElse) {
    EXPECT_EQ(host.program.registerMap, BuiltInRegisterMap());
    EXPECT_EQ(window.CurrentText(kPortNumber), "1");
    EXPECT_EQ(window.CurrentText(kBaudRate), "9600");
    EXPECT_EQ(window.Colour(kLamp), 0u);
    EXPECT_EQ(SendMessageW(List(), LVM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_EQ(port.openCalls, 0);
    EXPECT_TRUE(port.sent.empty());
}

TEST_F(MainWindowTest, ListHasItsFiveColumns) {
    int column = 0;
    for (const ColumnLayout& heading : RegisterListColumns()) {
        wchar_t title[64] = {};
        LVCOLUMNW entry{};
        entry.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
        entry.pszText = title;
        entry.cchTextMax = 64;
        ASSERT_TRUE(
            SendMessageW(List(), LVM_GETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&entry)));
        EXPECT_EQ(Narrow(title), heading.title);
        EXPECT_EQ(entry.cx, Scaled(heading.width, window.Dpi()));
        // Each layout alignment maps to its list-view format; LVCFMT_JUSTIFYMASK keeps only the
        // alignment bits of `fmt`.
        const int format = heading.alignment == ColumnAlignment::Left     ? LVCFMT_LEFT
                           : heading.alignment == ColumnAlignment::Centre ? LVCFMT_CENTER
                                                                          : LVCFMT_RIGHT;
        EXPECT_EQ(entry.fmt & LVCFMT_JUSTIFYMASK, format) << column;
        ++column;
    }
}

// The interval box lies over the check box's area: its middle hits the box, points 2 pixels left
// and right of it and 3 pixels into the check box hit the check box.
TEST_F(MainWindowTest, IntervalBoxTakesThePointerOverTheGapAndTheCheckBoxAroundIt) {
    RECT box;
    GetWindowRect(window.Handle(kIntervalBox), &box);
    RECT check;
    GetWindowRect(window.Handle(kAutoRefreshBox), &check);
    const LONG middle = (box.top + box.bottom) / 2;
    EXPECT_EQ(WindowFromPoint({(box.left + box.right) / 2, middle}), window.Handle(kIntervalBox));
    EXPECT_EQ(WindowFromPoint({box.left - 2, middle}), window.Handle(kAutoRefreshBox));
    EXPECT_EQ(WindowFromPoint({box.right + 2, middle}), window.Handle(kAutoRefreshBox));
    EXPECT_EQ(WindowFromPoint({check.left + 3, middle}), window.Handle(kAutoRefreshBox));
}

TEST_F(MainWindowTest, PortLabelIsBoldSixteenPixelsInAFaceWithLatinAndChinese) {
    LOGFONTW font{};
    auto handle = reinterpret_cast<HFONT>(SendMessageW(window.Handle(kPortLabel), WM_GETFONT, 0, 0));
    ASSERT_NE(handle, nullptr);
    GetObjectW(handle, sizeof font, &font);
    EXPECT_EQ(font.lfWeight, FW_BOLD);
    // A negative height asks for a character height, here 16 pixels scaled by the DPI.
    EXPECT_EQ(font.lfHeight, -Scaled(16, window.Dpi()));
    EXPECT_EQ(font.lfCharSet, GB2312_CHARSET);
    EXPECT_NE(font.lfFaceName[0], L'\0') << "a character set alone lets Windows pick a face without Latin letters";

    // The face the font maps to draws "COM:" and Chinese, not boxes.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, handle);
    const wchar_t text[] = L"COM:设备";
    WORD glyphs[std::size(text) - 1] = {};
    // GGI_MARK_NONEXISTING_GLYPHS makes every character the face cannot draw come back as 0xFFFF;
    // the array leaves out the terminating null.
    GetGlyphIndicesW(dc, text, static_cast<int>(std::size(glyphs)), glyphs, GGI_MARK_NONEXISTING_GLYPHS);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    for (WORD glyph : glyphs) EXPECT_NE(glyph, 0xFFFF) << Narrow(face);

    // The device id label must have a font of its own, not the port label's bold one.
    auto other = reinterpret_cast<HFONT>(SendMessageW(window.Handle(kDeviceIdLabel), WM_GETFONT, 0, 0));
    EXPECT_NE(other, handle);
}

TEST_F(MainWindowTest, TextsAndStatesReadBackExactly) {
    // The empty text, commas, the Chinese caption and repeated slashes must all come back
    // unchanged.
    const std::string texts[] = {"", "12,3,100", std::string(kWindowCaption), "a//b////c"};
    for (const std::string& text : texts) {
        window.SetContent(kReceiveBuffer, text);
        EXPECT_EQ(window.Content(kReceiveBuffer), text);
        window.SetContent(kRemarkTextBox, text);
        EXPECT_EQ(window.Content(kRemarkTextBox), text);
    }
    window.SetCaption(kConnectButton, kDisconnectCaption);
    EXPECT_EQ(window.Caption(kConnectButton), kDisconnectCaption);
    // Colour 0, the lamp's colour at start, reads back like the named colours.
    for (std::uint32_t colour : {LampGreen, LampRed, LampGray, 0u}) {
        window.SetColour(kLamp, colour);
        EXPECT_EQ(window.Colour(kLamp), colour);
    }
    window.SetChecked(kAutoRefreshBox, true);
    EXPECT_TRUE(window.Checked(kAutoRefreshBox));
    window.SetChecked(kAutoRefreshBox, false);
    EXPECT_FALSE(window.Checked(kAutoRefreshBox));
}

TEST_F(MainWindowTest, RowsAreInsertedFilledAndDeletedByIndex) {
    window.InsertRow(kRegisterList, 0, "first");
    // Inserting at index 0 pushes "first" down to row 1, which then gets a remark in column 4.
    window.InsertRow(kRegisterList, 0, "second");
    window.SetCellText(kRegisterList, 1, 4, "备注");
    EXPECT_EQ(window.RowTitle(kRegisterList, 0), "second");
    EXPECT_EQ(window.RowTitle(kRegisterList, 1), "first");
    wchar_t remark[32] = {};
    ListView_GetItemText(List(), 1, 4, remark, 32);
    EXPECT_EQ(Narrow(remark), "备注");
    // Deleting rows 5 and -1, neither of which exists, leaves both rows in place.
    window.DeleteRow(kRegisterList, 5);
    window.DeleteRow(kRegisterList, -1);
    EXPECT_EQ(SendMessageW(List(), LVM_GETITEMCOUNT, 0, 0), 2);
    window.DeleteRow(kRegisterList, 0);
    EXPECT_EQ(window.RowTitle(kRegisterList, 0), "first");
    // A 300-character title must come back whole.
    const std::string longTitle(300, '7');
    window.InsertRow(kRegisterList, 1, longTitle);
    EXPECT_EQ(window.RowTitle(kRegisterList, 1), longTitle);
}

TEST_F(MainWindowTest, ButtonClicksReachTheirHandlers) {
    // Connect opens the port, turns the lamp green and fills the password box; Read sends one
    // 8-byte frame and turns the lamp red; the password button sends "pwd=" and the password as
    // text; Connect again closes the port and turns the lamp gray.
    Click(kConnectButton);
    EXPECT_TRUE(port.isOpen);
    EXPECT_EQ(window.Caption(kConnectButton), kDisconnectCaption);
    EXPECT_EQ(window.Colour(kLamp), LampGreen);
    EXPECT_EQ(window.Content(kPasswordBox), DevicePassword());

    Click(kReadButton);
    ASSERT_EQ(port.sent.size(), 1u);
    EXPECT_EQ(port.sent[0].size(), 8u);
    EXPECT_EQ(window.Colour(kLamp), LampRed);

    Click(kPasswordButton);
    ASSERT_EQ(port.sent.size(), 2u);
    EXPECT_EQ(std::string(port.sent[1].begin(), port.sent[1].end()), "pwd=" + DevicePassword());

    Click(kConnectButton);
    EXPECT_FALSE(port.isOpen);
    EXPECT_EQ(window.Colour(kLamp), LampGray);
}

TEST_F(MainWindowTest, LampToolTipFollowsTheLineState) {
    const std::string atStart = LampTip(frame, window.Handle(kLamp));
    Click(kConnectButton);
    const std::string connected = LampTip(frame, window.Handle(kLamp));
    Click(kConnectButton);
    const std::string disconnected = LampTip(frame, window.Handle(kLamp));
    // With the fake port failing to open, the tip must drop "Not connected" and show "Could not
    // open" with the port's own error text.
    port.opens = false;
    port.openError = "access denied; close the program that holds the port";
    Click(kConnectButton);
    const std::string failed = LampTip(frame, window.Handle(kLamp));
    EXPECT_NE(atStart.find("Not connected"), std::string::npos) << atStart;
    EXPECT_NE(connected.find("Connected"), std::string::npos) << connected;
    EXPECT_NE(disconnected.find("Not connected"), std::string::npos) << disconnected;
    EXPECT_EQ(window.Caption(kConnectButton), kDisconnectCaption);
    EXPECT_EQ(failed.find("Not connected"), std::string::npos) << failed;
    EXPECT_NE(failed.find("Could not open"), std::string::npos) << failed;
    EXPECT_NE(failed.find(port.openError), std::string::npos) << failed;
}

// tools/windows.sh runs this under a Chinese and an English Wine locale, and
// names the one in QAVN_TEST_LOCALE.
TEST_F(MainWindowTest, LampToolTipSpeaksTheUsersLanguage) {
    const char* locale = std::getenv("QAVN_TEST_LOCALE");
    // Without QAVN_TEST_LOCALE the expected language is unknown, so the test is skipped.
    if (locale == nullptr) GTEST_SKIP() << "QAVN_TEST_LOCALE not set";
    const bool chinese = std::string_view(locale) == "zh";
    const LanguageScope restored(UserLanguage());
    // The language taken from UserLanguage() must match the locale the script ran under.
    EXPECT_EQ(CurrentLanguage(), chinese ? Language::Chinese : Language::English);
    Click(kConnectButton);
    const std::string connected = LampTip(frame, window.Handle(kLamp));
    // The tip names COM1 and a count of 0 ignored replies, in the locale's language.
    EXPECT_NE(connected.find(chinese ? "已联机 COM1" : "Connected to COM1"), std::string::npos) << connected;
    EXPECT_NE(connected.find(chinese ? "联机以来忽略的损坏或不完整应答：0" : "replies ignored since connecting: 0"),
              std::string::npos)
        << connected;
    EXPECT_EQ(window.Caption(kConnectButton), kDisconnectCaption) << "the window's own captions stay";
}

TEST_F(MainWindowTest, CheckBoxClickStartsTheRefreshTimer) {
    Click(kConnectButton);
    // A 0.02 s interval makes the timer fire quickly.
    window.SetContent(kIntervalBox, "0.02");
    Click(kAutoRefreshBox);
    EXPECT_TRUE(window.Checked(kAutoRefreshBox));
    // The lamp gate lets one request out until its answer is in.
    EXPECT_TRUE(PumpUntil([&] { return port.sent.size() == 1; }, 2s));
    // The answer to the first request opens the gate for the second.
    Deliver(host, ReadReply(Registers{}));
    EXPECT_TRUE(PumpUntil([&] { return port.sent.size() == 2; }, 2s));
}

TEST_F(MainWindowTest, TypingAnIntervalRestartsTheRunningTimer) {
    Click(kConnectButton);
    Click(kAutoRefreshBox);  // ticking every 3 s
    // WM_SETTEXT changes the interval as typing does; only a timer restarted at 0.02 s sends a
    // request within 1 s, since 3 s would not.
    SendMessageW(window.Handle(kIntervalBox), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"0.02"));
    EXPECT_TRUE(PumpUntil([&] { return !port.sent.empty(); }, 1s));
}

TEST_F(MainWindowTest, AcceptedTitleEditIsWrittenWithTheTypedValue) {
    Click(kConnectButton);
    FillRows();
    HWND edit = EditTitle(9, L"12000");
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(host.program.editHoldsReplies);

    // Enter accepts the edit; the typed 12000 is sent as 10000, which the edit state also records
    // for row 9, while the title keeps the typed text.
    SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
    ASSERT_TRUE(PumpUntil([&] { return !port.sent.empty(); }, 2s));
    EXPECT_EQ(port.sent.front(), WriteRequest(1, 9, 10000));
    EXPECT_EQ(window.RowTitle(kRegisterList, 9), "12000");
    ASSERT_TRUE(std::holds_alternative<WriteSent>(host.program.edit));
    EXPECT_EQ(std::get<WriteSent>(host.program.edit).row, 9);
    EXPECT_EQ(std::get<WriteSent>(host.program.edit).value, 10000);
}

TEST_F(MainWindowTest, ClickingAnotherRowEndsTheEditAndWritesTheTypedValue) {
    Click(kConnectButton);
    FillRows();
    ASSERT_NE(EditTitle(4, L"321"), nullptr);

    RECT row{};
    row.left = LVIR_LABEL;
    // LVM_GETITEMRECT reads which part to measure from left; here the label of row 12.
    SendMessageW(List(), LVM_GETITEMRECT, 12, reinterpret_cast<LPARAM>(&row));
    const LPARAM point = MAKELPARAM(row.left + 5, (row.top + row.bottom) / 2);
    // Clicking row 12 while row 4 is being edited ends the edit, and the typed 321 is written to
    // row 4.
    SendMessageW(List(), WM_LBUTTONDOWN, MK_LBUTTON, point);
    SendMessageW(List(), WM_LBUTTONUP, 0, point);
    ASSERT_TRUE(PumpUntil([&] { return !port.sent.empty(); }, 2s));
    EXPECT_EQ(port.sent.front(), WriteRequest(1, 4, 321));
    EXPECT_EQ(window.RowTitle(kRegisterList, 4), "321");
}

TEST_F(MainWindowTest, CancelledTitleEditWritesNothing) {
    Click(kConnectButton);
    FillRows();
    HWND edit = EditTitle(3, L"555");
    ASSERT_NE(edit, nullptr);

    // Escape cancels; the frames that follow may be reads but no write, and the title is back to
    // "00100".
    SendMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0);
    // The list regains the focus and arms the read-back, which goes out.
    ASSERT_TRUE(PumpUntil([&] { return !port.sent.empty(); }, 2s));
    for (const Bytes& frame : port.sent) EXPECT_FALSE(IsWrite(frame));
    EXPECT_EQ(window.RowTitle(kRegisterList, 3), "00100");
    EXPECT_FALSE(std::holds_alternative<WritePending>(host.program.edit));
}

TEST_F(MainWindowTest, MovingToAnotherRowWritesThePendingEdit) {
    Click(kConnectButton);
    FillRows();
    window.SetCellText(kRegisterList, 2, 0, "77");
    // A pending edit on row 2 whose cell now holds "77", as if typed.
    host.program.edit = WritePending{.row = 2, .titleBefore = ""};

    // Moving the selection to row 5 writes row 2's value at once: the write is in `sent` without
    // the message loop running.
    ListView_SetItemState(List(), 5, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    ASSERT_EQ(port.sent.size(), 1u);
    EXPECT_EQ(port.sent[0], WriteRequest(1, 2, 77));
}

TEST_F(MainWindowTest, RowsChangedByTheLogicRaiseNoCurrentItemEvent) {
    Click(kConnectButton);
    FillRows();
    ListView_SetItemState(List(), 0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    // A pending edit on row 1 while row 0 is selected and focused.
    host.program.edit = WritePending{.row = 1, .titleBefore = ""};

    // As a decoded reply rebuilds the table: each row deleted and inserted again.
    for (int row = 0; row < 50; ++row) {
        window.DeleteRow(kRegisterList, row);
        window.InsertRow(kRegisterList, row, "00200");
        window.SetCellText(kRegisterList, row, 1, "2.00");
    }
    // Deleting and inserting rows is no move by the user, so nothing is sent and the edit stays
    // pending.
    EXPECT_TRUE(port.sent.empty());
    EXPECT_TRUE(std::holds_alternative<WritePending>(host.program.edit));
}

// Remembered settings are applied while the window is created.
class RememberedMainWindowTest : public MainWindowTest {
protected:
    // Values go into the store before the base SetUp creates the window, so creation reads them.
    void SetUp() override {
        store.values[std::string(kModbusComPath)] = "4";
        store.values[std::string(kModbusIdPath)] = "6";
        MainWindowTest::SetUp();
    }
};

TEST_F(RememberedMainWindowTest, CreationSelectsTheRememberedChoices) {
    // Stored values are indices: 4 selects the port "5" and 6 the device id "7".
    EXPECT_EQ(window.CurrentText(kPortNumber), "5");
    EXPECT_EQ(window.CurrentText(kDeviceId), "7");
}

}  // namespace
