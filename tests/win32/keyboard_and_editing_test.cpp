// Keyboard and mouse as a Windows user works them: Tab in reading order, F2
// and a double-click opening the title editor, and the selected row kept
// while the logic rebuilds the rows.
#include <windowsx.h>

#include <string_view>
#include <vector>

#include "tests/win32/main_window_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace control;

// Adds to the main-window fixture the keyboard, focus and mouse helpers these tests share.
// kReadingOrder gives the order Tab must visit the controls, wrapping from the register list back
// to the port number.
class KeyboardAndEditingTest : public MainWindowTest {
protected:
    // Presses Tab (or Shift+Tab) on the focused control as the message loop
    // hands it to the dialog manager.
    void PressTab(bool shift) {
        // Shift is set as held (high bit 0x80) in this thread's key state, so the dialog manager
        // reads Shift+Tab and moves backwards.
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(keys);
        // The message is addressed to the focused control, as a queued key press would be, and
        // IsDialogMessageW on the frame does the focus move.
        MSG message{GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
        IsDialogMessageW(frame, &message);
        // Shift is cleared again so later key presses in the test are not read as shifted.
        keys[VK_SHIFT] = 0;
        SetKeyboardState(keys);
    }

    // Walks from the focused window up to the frame, so focus on a child window inside a named
    // control still names that control; "(none)" when no ancestor below the frame is in
    // kReadingOrder.
    std::string_view Focused() const {
        for (HWND focus = GetFocus(); focus != nullptr && focus != frame; focus = GetParent(focus)) {
            for (std::string_view name : kReadingOrder) {
                if (window.Handle(name) == focus) return name;
            }
        }
        return "(none)";
    }

    void SelectRow(int row) {
        // Item -1 clears the selection and focus of every row first, so afterwards only `row` is
        // selected and focused.
        ListView_SetItemState(List(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_SetItemState(List(), row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }

    // Double-clicks a cell as the mouse does: down, up, double-click, up.
    void DoubleClickCell(int row, int column) {
        // On input LVM_GETSUBITEMRECT reads the subitem index from top and the part wanted from
        // left; the call overwrites both with the cell's rectangle.
        RECT cell{};
        cell.top = column;
        cell.left = LVIR_LABEL;
        SendMessageW(List(), LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
        // A point 4 pixels inside the cell's label, halfway down, in the list's client
        // coordinates.
        const LPARAM point = MAKELPARAM(cell.left + 4, (cell.top + cell.bottom) / 2);
        SendMessageW(List(), WM_LBUTTONDOWN, MK_LBUTTON, point);
        SendMessageW(List(), WM_LBUTTONUP, 0, point);
        SendMessageW(List(), WM_LBUTTONDBLCLK, MK_LBUTTON, point);
        SendMessageW(List(), WM_LBUTTONUP, 0, point);
    }

    // Null whenever no in-place label editor is open.
    HWND Editor() const { return ListView_GetEditControl(List()); }

    static constexpr std::string_view kReadingOrder[] = {kPortNumber,    kDeviceId,         kBaudRate,
                                                         kConnectButton, kModeSwitchButton, kAutoRefreshBox,
                                                         kIntervalBox,   kReadButton,       kRegisterList};
};

TEST_F(KeyboardAndEditingTest, TabAndShiftTabFollowTheReadingOrder) {
    const std::vector<std::string_view> order(std::begin(kReadingOrder), std::end(kReadingOrder));
    const size_t count = order.size();
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(std::string(order[i]));
        HWND here = window.Handle(order[i]);
        // The modulo wraps both ends: with 9 controls, forward from the register list (i = 8)
        // gives order[0], and backward from the port number gives order[(0 + 9 - 1) % 9], the
        // register list.
        EXPECT_EQ(GetNextDlgTabItem(frame, here, FALSE), window.Handle(order[(i + 1) % count]));
        EXPECT_EQ(GetNextDlgTabItem(frame, here, TRUE), window.Handle(order[(i + count - 1) % count]));
    }

    // The same with key presses, once round each way.
    SetFocus(window.Handle(kPortNumber));
    // After i presses from the port number the focus is on order[i % count]; the ninth press comes
    // back to the port number, where the backward round then starts.
    for (size_t i = 1; i <= count; ++i) {
        PressTab(false);
        EXPECT_EQ(Focused(), order[i % count]);
    }
    for (size_t i = count; i > 0; --i) {
        PressTab(true);
        EXPECT_EQ(Focused(), order[(i - 1) % count]);
    }
}

// One way of opening the title editor; `opens` says whether an editor is expected at all.
struct EditorOpening {
    const char* name;
    int row;
    int column;  // -1: F2 on the selected row, else a double-click on this cell
    bool opens;
};

class EditorOpeningTest : public KeyboardAndEditingTest, public ::testing::WithParamInterface<EditorOpening> {};

TEST_P(EditorOpeningTest, OpensTheTitleEditorAndWritesWhatIsTyped) {
    const EditorOpening& way = GetParam();
    Click(kConnectButton);
    FillRows();
    SetFocus(List());
    if (way.column < 0) {
        SelectRow(way.row);
        SendMessageW(List(), WM_KEYDOWN, VK_F2, 0);
    } else {
        // Row 0 starts selected here, so the double-clicked row is not the selected one before the
        // click.
        SelectRow(0);
        DoubleClickCell(way.row, way.column);
    }
    HWND edit = Editor();
    // When no editor opens, the logic must not have been told an edit began either.
    if (!way.opens) {
        EXPECT_EQ(edit, nullptr);
        EXPECT_FALSE(host.program.editHoldsReplies);
        return;
    }
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(host.program.editHoldsReplies);  // the logic heard the edit begin
    SetWindowTextW(edit, L"321");
    SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
    ASSERT_TRUE(PumpUntil([&] { return !port.sent.empty(); }, 2s));
    // The write goes to device 1 with the register address equal to the row index and the typed
    // value.
    EXPECT_EQ(port.sent.front(), WriteRequest(1, way.row, 321));
    EXPECT_EQ(window.RowTitle(kRegisterList, way.row), "321");
}

TEST_P(EditorOpeningTest, EscapeCancelsWithoutWriting) {
    const EditorOpening& way = GetParam();
    if (!way.opens) GTEST_SKIP() << "no editor to cancel";
    Click(kConnectButton);
    FillRows();
    SetFocus(List());
    // Unlike the first test, the row is selected before the double-click as well.
    SelectRow(way.row);
    if (way.column < 0) {
        SendMessageW(List(), WM_KEYDOWN, VK_F2, 0);
    } else {
        DoubleClickCell(way.row, way.column);
    }
    HWND edit = Editor();
    ASSERT_NE(edit, nullptr);
    SetWindowTextW(edit, L"555");
    SendMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0);
    // The list regains the focus and arms the read-back, which goes out.
    ASSERT_TRUE(PumpUntil([&] { return !port.sent.empty(); }, 2s));
    // No frame may be a write, an 8-byte frame whose second byte is 6 by IsWrite.
    for (const Bytes& sent : port.sent) EXPECT_FALSE(IsWrite(sent));
    // The title stays the "00100" that FillRows gave every row.
    EXPECT_EQ(window.RowTitle(kRegisterList, way.row), "00100");
}

// The remark column (4) is the case that must not open an editor; the lambda turns each entry's
// name into the test's name.
INSTANTIATE_TEST_SUITE_P(Ways, EditorOpeningTest,
                         ::testing::Values(EditorOpening{"F2OnTheSelectedRow", 7, -1, true},
                                           EditorOpening{"DoubleClickOnTheFirstColumn", 12, 0, true},
                                           EditorOpening{"DoubleClickOnTheRemark", 12, 4, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyboardAndEditingTest, F2WithNoRowSelectedOpensNothing) {
    FillRows();
    SetFocus(List());
    // FillRows selects nothing, so F2 has no row to edit.
    SendMessageW(List(), WM_KEYDOWN, VK_F2, 0);
    EXPECT_EQ(Editor(), nullptr);
}

// As a decoded reply rebuilds the table (control/frame_decoding.cpp): each
// row deleted and inserted again, then its cells filled.
void RebuildRows(Window& window) {
    // Each row is deleted and put back at the same index, so the list briefly holds 49 rows, then
    // 50 again, before the next row.
    for (int row = 0; row < 50; ++row) {
        window.DeleteRow(kRegisterList, row);
        window.InsertRow(kRegisterList, row, "00200");
        for (int column = 1; column < 5; ++column) window.SetCellText(kRegisterList, row, column, "2.00");
    }
}

TEST_F(KeyboardAndEditingTest, SelectionFocusAndScrollPositionSurviveARebuild) {
    Click(kConnectButton);
    FillRows();
    for (int selected : {0, 30, 49}) {
        SCOPED_TRACE(selected);
        SelectRow(selected);
        // With the view at the end, a list shortened by a deletion would have to scroll back; for
        // row 49 the next line leaves the view there.
        ListView_EnsureVisible(List(), 49, FALSE);  // scrolled to the end, where a shorter list scrolls back
        ListView_EnsureVisible(List(), selected, FALSE);
        // The top index before the rebuild, which the rebuild must not change.
        const int top = ListView_GetTopIndex(List());
        RebuildRows(window);
        // Exactly one row selected and focused, the same one, with its new title.
        EXPECT_EQ(ListView_GetNextItem(List(), -1, LVNI_SELECTED), selected);
        EXPECT_EQ(ListView_GetSelectedCount(List()), 1u);
        EXPECT_EQ(ListView_GetNextItem(List(), -1, LVNI_FOCUSED), selected);
        EXPECT_EQ(ListView_GetTopIndex(List()), top);
        EXPECT_EQ(window.RowTitle(kRegisterList, selected), "00200");
    }
    // A rebuild must not count as the user moving to another row, so nothing goes to the port.
    EXPECT_TRUE(port.sent.empty()) << "a rebuild is no move to another row";
}

TEST_F(KeyboardAndEditingTest, RebuildWithNothingSelectedSelectsNothing) {
    FillRows();
    RebuildRows(window);
    // Deleting and inserting rows creates no selection of its own.
    EXPECT_EQ(ListView_GetSelectedCount(List()), 0u);
}

}  // namespace
