/*
 * These tests check that a Window implementation keeps what was set on its controls: captions,
 * contents, appended text, selections, colours, check marks and list rows. Each test drives the
 * rig's window directly. Most tests call Settle between a write and the read that checks it, so
 * the value must survive the toolkit handling its queued work. The texts come from kContractTexts,
 * and each test checks every one on several controls of the kind concerned. The last two tests
 * expect the process to die on an unknown control name, or on an operation the control's kind
 * lacks, the latter only when the rig declares kChecksKinds.
 */
#pragma once
// What every Window keeps (interfaces/window.h), as one suite that each
// implementation instantiates with a rig of its own:
//
//   struct Rig {
//       Window& window();              // built from the layout, OnWindowCreated not run
//       void Settle();                 // lets the toolkit handle what is queued
//       static constexpr bool kChecksKinds;  // aborts on an operation the control's kind lacks
//   };
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, WindowContract, Rig);
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "interfaces/control_names.h"
#include "interfaces/window.h"
#include "app/window_layout.h"
#include "control/meter_session.h"

template <class Rig>
class WindowContract : public testing::Test {
protected:
    Window& window() { return rig_.window(); }

    // Titles reads rows until the first empty title. It therefore depends on a row past the end
    // reading as an empty title, and it would stop early at a row whose title is empty, which the
    // tests never insert.
    std::vector<std::string> Titles() {
        std::vector<std::string> titles;
        for (int row = 0; !window().RowTitle(control::kRegisterList, row).empty(); ++row) {
            titles.push_back(window().RowTitle(control::kRegisterList, row));
        }
        return titles;
    }

    Rig rig_;
};

TYPED_TEST_SUITE_P(WindowContract);

// Texts as the logic writes them: empty, Chinese, long hidden buffers.
inline const std::vector<std::string> kContractTexts = {
    "",
    "断开",
    "0x04 0xD2",
    std::string(60, '9'),
    [] {
        // The buffer is "0,2,4,…,208,": 105 even numbers from 0 to 2×104, ending in a comma.
        std::string buffer;
        for (int i = 0; i < 105; ++i) buffer += std::to_string(i * 2) + ",";
        return buffer;
    }(),
};

TYPED_TEST_P(WindowContract, CaptionIsTheTextLastSet) {
    for (const std::string_view control : {control::kConnectButton, control::kPortLabel, control::kAutoRefreshBox}) {
        for (const std::string& text : kContractTexts) {
            this->window().SetCaption(control, text);
            this->rig_.Settle();
            EXPECT_EQ(this->window().Caption(control), text) << control;
        }
    }
}

// Content is compared twice, once before Settle and once after, so an implementation that only
// applies the text when its queue runs fails the first check.
TYPED_TEST_P(WindowContract, ContentIsTheTextLastSetVisibleOrHidden) {
    for (const std::string_view box :
         {control::kIntervalBox, control::kPasswordBox, control::kReceiveBuffer, control::kDecimalsTextBox}) {
        for (const std::string& text : kContractTexts) {
            this->window().SetContent(box, text);
            EXPECT_EQ(this->window().Content(box), text) << box;  // at once, before any event
            this->rig_.Settle();
            EXPECT_EQ(this->window().Content(box), text) << box;
        }
    }
}

// Appending an empty text must add nothing. Appending after a Settle must still follow the earlier
// text, and SetContent("") must reset the text the next append follows, leaving just "255".
TYPED_TEST_P(WindowContract, AppendedTextFollowsTheContent) {
    Window& window = this->window();
    for (const std::string_view box : {control::kReceiveBuffer, control::kIntervalBox}) {
        window.SetContent(box, "1,");
        window.AppendContent(box, "3,");
        window.AppendContent(box, "");
        window.AppendContent(box, "断开");
        EXPECT_EQ(window.Content(box), "1,3,断开") << box;
        this->rig_.Settle();
        window.AppendContent(box, "7");
        EXPECT_EQ(window.Content(box), "1,3,断开7") << box;
        window.SetContent(box, "");
        window.AppendContent(box, "255");
        this->rig_.Settle();
        EXPECT_EQ(window.Content(box), "255") << box;
    }
}

// Before each outside index, the selection is set to 1, so reading -1 shows that the outside index
// cleared a real selection. The outside indices are -1, -7 and one past the last item.
TYPED_TEST_P(WindowContract, SelectionOutsideTheItemsLeavesNoneSelected) {
    Window& window = this->window();
    const std::vector<std::string> items = ListItems(control::kBaudRate);
    ASSERT_GE(items.size(), 2U);
    const int last = static_cast<int>(items.size()) - 1;
    for (const int index : {0, last, 1}) {
        window.SetSelectedIndex(control::kBaudRate, index);
        EXPECT_EQ(window.SelectedIndex(control::kBaudRate), index);
        EXPECT_EQ(window.CurrentText(control::kBaudRate), items[static_cast<size_t>(index)]);
    }
    for (const int outside : {-1, -7, last + 1}) {
        window.SetSelectedIndex(control::kBaudRate, 1);
        window.SetSelectedIndex(control::kBaudRate, outside);
        EXPECT_EQ(window.SelectedIndex(control::kBaudRate), -1) << outside;
        EXPECT_EQ(window.CurrentText(control::kBaudRate), "") << outside;
    }
}

// Colour must read 0 before any SetColour. Zero is set last, so going back to zero is checked as
// well.
TYPED_TEST_P(WindowContract, CheckedAndColourReadBackWhatWasSet) {
    Window& window = this->window();
    EXPECT_EQ(window.Colour(control::kLamp), 0U);
    for (const std::uint32_t colour : {LampGreen, LampRed, LampGray, std::uint32_t{0x00123456}, std::uint32_t{0}}) {
        window.SetColour(control::kLamp, colour);
        EXPECT_EQ(window.Colour(control::kLamp), colour);
    }
    for (const bool checked : {true, false, true}) {
        window.SetChecked(control::kAutoRefreshBox, checked);
        EXPECT_EQ(window.Checked(control::kAutoRefreshBox), checked);
    }
}

// Inserting at 0, 0, 2 and 2 gives [00002], then [00001,00002], then [00001,00002,00004], then
// [00001,00002,00003,00004].
TYPED_TEST_P(WindowContract, InsertedRowsMoveLaterRowsDownAndDeletingAMissingRowDoesNothing) {
    Window& window = this->window();
    const std::string_view list = control::kRegisterList;
    window.InsertRow(list, 0, "00002");
    window.InsertRow(list, 0, "00001");
    window.InsertRow(list, 2, "00004");
    window.InsertRow(list, 2, "00003");
    EXPECT_EQ(this->Titles(), (std::vector<std::string>{"00001", "00002", "00003", "00004"}));

    // With four rows, index 4 is one past the end and -1 is before the start, so only
    // DeleteRow(list, 1) removes a row: 00002.
    window.DeleteRow(list, 4);
    window.DeleteRow(list, -1);
    window.DeleteRow(list, 1);
    EXPECT_EQ(this->Titles(), (std::vector<std::string>{"00001", "00003", "00004"}));

    // Columns 1 to 4 of row 1 are written, and the title read afterwards must still be 00003.
    for (int column = 1; column <= 4; ++column) window.SetCellText(list, 1, column, "℃ " + std::to_string(column));
    this->rig_.Settle();
    EXPECT_EQ(window.RowTitle(list, 1), "00003");  // cells leave the title alone
}

TYPED_TEST_P(WindowContract, UnknownControlFails) {
    // An empty pattern in EXPECT_DEATH matches any message, so only the death itself is checked.
    EXPECT_DEATH(this->window().SetContent("no such control", "1"), "");
    EXPECT_DEATH(this->window().Caption("no such control"), "");
}

TYPED_TEST_P(WindowContract, OperationTheKindLacksFails) {
    // Each line pairs a control with an operation of another kind, such as a check mark on a
    // button, a timer period on a lamp, or a row on the baud-rate list.
    if (!TypeParam::kChecksKinds) GTEST_SKIP() << "this window aborts on unknown names only";
    Window& window = this->window();
    EXPECT_DEATH(window.Checked(control::kConnectButton), "");
    EXPECT_DEATH(window.SetColour(control::kIntervalBox, LampRed), "");
    EXPECT_DEATH(window.SetTimerPeriod(control::kLamp, 100), "");
    EXPECT_DEATH(window.SetSelectedIndex(control::kIntervalBox, 0), "");
    EXPECT_DEATH(window.InsertRow(control::kBaudRate, 0, "00001"), "");
    EXPECT_DEATH(window.Caption(control::kAutoRefreshTimer), "");
    EXPECT_DEATH(window.AppendContent(control::kLamp, "1"), "");
}

REGISTER_TYPED_TEST_SUITE_P(WindowContract, CaptionIsTheTextLastSet, ContentIsTheTextLastSetVisibleOrHidden,
                            AppendedTextFollowsTheContent, SelectionOutsideTheItemsLeavesNoneSelected,
                            CheckedAndColourReadBackWhatWasSet,
                            InsertedRowsMoveLaterRowsDownAndDeletingAMissingRowDoesNothing, UnknownControlFails,
                            OperationTheKindLacksFails);
