/*
 * Checks the register edit cycle against a table already read from address 1. Starting an edit
 * pauses auto-refresh and holds replies. Ending it records a pending write. Focus or a change of
 * row sends the write, and the post-edit timer arms the read-back. Parameterised suites fix the
 * frame written for each typed title: clamped to the row's bounds, or nothing at all when the
 * title is no fresh number. For row 0, the meter's address, they also fix what the device-ID box
 * shows and what is stored. Sent and Stored count only what happened after SetUp's baseline.
 */
#include "control/register_editing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "interfaces/control_names.h"
#include "control/refresh_scheduling.h"
#include "tests/fakes/user_actions.h"
#include "tests/support/frames.h"
#include "tests/support/language_scope.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::Pair;

// Connected to address 1 with the table read: register 0 holds 1, register 4
// holds 1234 ("01234"), the lamp is green.
class EditingTest : public ::testing::Test {
protected:
    // The known values of registers 0 and 4 let the tests tell an unchanged title from a typed
    // one.
    void SetUp() override {
        Connect(t);
        Registers registers{};
        registers[0] = 1;
        registers[4] = 1234;
        ReadTable(t, registers);
        ASSERT_EQ(t.window.rows.size(), 50u);
        ASSERT_EQ(t.window.Colour(control::kLamp), LampGreen);
        // Baselines, so that Sent and Stored leave out the traffic and saves made while connecting
        // and reading.
        sentBefore = t.port.sent.size();
        storedBefore = t.store.writes.size();
    }
    std::vector<Bytes> Sent() const {
        return {t.port.sent.begin() + static_cast<std::ptrdiff_t>(sentBefore), t.port.sent.end()};
    }
    std::vector<std::pair<std::string, std::string>> Stored() const {
        return {t.store.writes.begin() + static_cast<std::ptrdiff_t>(storedBefore), t.store.writes.end()};
    }
    // Leaving the list by focus is what sends a confirmed write and arms the read-back.
    void EditAndLeave(int row, const std::string& title) {
        TypeTitle(t, row, title);
        OnListFocus(t.host);
    }

    TestHost t;
    // A shorthand for the handlers that take the Host.
    Host& host = t.host;
    std::size_t sentBefore = 0;
    std::size_t storedBefore = 0;
};

// --- the edit cycle ---

TEST_F(EditingTest, EditPausesReceptionThenFocusWritesTheTypedValueAndArmsTheReadBack) {
    t.window.SetChecked(control::kAutoRefreshBox, true);
    OnAutoRefreshClicked(host);
    // A request goes out here; the baseline is taken again so Sent only shows what the edit
    // causes.
    OnAutoRefreshTimer(host);  // a request goes out just before the edit
    sentBefore = t.port.sent.size();

    OnEditBegin(host, 4);
    EXPECT_EQ(t.window.Period(control::kAutoRefreshTimer), 0);
    EXPECT_TRUE(t.program().editHoldsReplies);

    // Its answer now turns the lamp green but is not collected.
    Deliver(host, {0x01, 0x03, 0x64, 0x00, 0x01});
    EXPECT_EQ(t.window.Colour(control::kLamp), LampGreen);
    EXPECT_TRUE(t.host.session.collector.bytes.empty());

    // The cell text is set directly, as the editor would leave it, before the edit ends.
    t.window.rows[4][0] = "100";
    OnEditEnd(host, 4);
    ASSERT_TRUE(std::holds_alternative<WritePending>(t.program().edit));
    EXPECT_EQ(std::get<WritePending>(t.program().edit).row, 4);
    // Ending the edit alone sends nothing; the write waits for focus or a change of row.
    EXPECT_THAT(Sent(), IsEmpty());

    OnListFocus(host);
    EXPECT_THAT(Sent(), ElementsAre(kWrite100ToRegister4));
    ASSERT_TRUE(std::holds_alternative<WriteSent>(t.program().edit));
    EXPECT_EQ(std::get<WriteSent>(t.program().edit).row, 4);
    EXPECT_EQ(std::get<WriteSent>(t.program().edit).value, 100);
    // Red while the meter's echo is awaited; the 100 ms post-edit timer polls for it, and
    // auto-refresh stays stopped.
    EXPECT_EQ(t.window.Colour(control::kLamp), LampRed);
    EXPECT_EQ(t.window.Period(control::kPostEditTimer), 100);
    EXPECT_EQ(t.window.Period(control::kAutoRefreshTimer), 0);
}

// A recording halted by a stray edit is said on the lamp, and only while it lasts.
TEST_F(EditingTest, TheLampSaysWhileAnEditHoldsAutoRefresh) {
    // The tooltip is checked in Chinese, so the language is fixed for this test's scope.
    LanguageScope chinese{Language::Chinese};
    const std::string held = "自动刷新因编辑暂停";
    const auto lampSays = [this] { return t.window.At(control::kLamp).toolTip; };
    t.window.SetChecked(control::kAutoRefreshBox, true);
    OnAutoRefreshClicked(host);
    OnEditBegin(host, 4);
    EXPECT_THAT(lampSays(), HasSubstr(held));
    t.window.rows[4][0] = "100";
    OnEditEnd(host, 4);
    OnListFocus(host);
    Deliver(host, kWrite100ToRegister4);
    // The echo alone does not lift the hold; only the post-edit tick that restarts auto-refresh
    // does.
    EXPECT_THAT(lampSays(), HasSubstr(held)) << "still held until the read-back";
    OnPostEditTimer(host);
    ASSERT_GT(t.window.Period(control::kAutoRefreshTimer), 0);
    EXPECT_THAT(lampSays(), Not(HasSubstr(held)));

    // With the box unchecked there is no auto-refresh to hold, so a new edit adds nothing to the
    // tooltip.
    t.window.SetChecked(control::kAutoRefreshBox, false);
    OnAutoRefreshClicked(host);
    OnEditBegin(host, 4);
    EXPECT_THAT(lampSays(), Not(HasSubstr(held))) << "auto-refresh was off: nothing held";
}

TEST_F(EditingTest, BeginningAnEditDropsWhatWasGathered) {
    SendReadRequest(host);
    // Three bytes of a reply are gathered before the edit starts.
    Deliver(host, {0x01, 0x03, 0x64});
    ASSERT_EQ(t.host.session.collector.bytes.size(), 3u);

    OnEditBegin(host, 7);

    // Starting an edit drops them and stops awaiting the rest, so a later reply is not joined to
    // stale bytes.
    EXPECT_TRUE(t.host.session.collector.bytes.empty());
    EXPECT_FALSE(t.host.session.collector.awaited);
}

TEST_F(EditingTest, TheWritesEchoEndsItsWaitAndTheReadBackGoesOut) {
    OnEditBegin(host, 4);
    t.window.rows[4][0] = "100";
    OnEditEnd(host, 4);
    OnListFocus(host);
    ASSERT_THAT(Sent(), ElementsAre(kWrite100ToRegister4));
    // This tick comes before the echo, so no read-back goes out yet.
    OnPostEditTimer(host);
    EXPECT_THAT(Sent(), ElementsAre(kWrite100ToRegister4)) << "the echo is still to come";
    Deliver(host, kWrite100ToRegister4);
    // The echo ends the wait: the answer is no longer pending, the response timer stops, and the
    // echo is not counted as rejected.
    EXPECT_NE(t.host.session.answer, AnswerWait::Pending);
    EXPECT_EQ(t.window.Period(control::kResponseTimer), 0);
    EXPECT_EQ(t.host.session.rejectedReplies, 0);
    OnPostEditTimer(host);
    EXPECT_THAT(Sent(), ElementsAre(kWrite100ToRegister4, kReadRequestAddress1));
}

TEST_F(EditingTest, ConfirmingWithoutAChangeWritesNothing) {
    OnEditBegin(host, 4);
    // The title still reads "01234", as when the edit began, so there is no value to write.
    OnEditEnd(host, 4);
    OnListFocus(host);

    EXPECT_THAT(Sent(), IsEmpty());
    EXPECT_FALSE(std::holds_alternative<WritePending>(t.program().edit));
    // The read-back is still armed, so the table is refreshed even without a write.
    EXPECT_EQ(t.window.Period(control::kPostEditTimer), 100);
}

TEST_F(EditingTest, AReplyThatRebuildsTheRowsCancelsTheWriteNotYetApplied) {
    // The read request that follows ends the edit, leaving a write pending for row 4.
    TypeTitle(t, 4, "555");  // the edit ends by the click on 读取数据, not Enter
    SendReadRequest(host);
    Registers refreshed{};
    refreshed[4] = 1300;
    Deliver(host, ReadReply(refreshed));
    // The reply rebuilds the rows, replacing the typed "555" with the meter's 1300.
    ASSERT_EQ(t.window.rows[4][0], "01300");
    // Baseline taken again, so the read request above is not counted.
    sentBefore = t.port.sent.size();

    OnCurrentItemChanged(host);  // a click on another row, seconds later
    OnListFocus(host);
    // The rebuild dropped the pending write, so the later change of row and focus send nothing.
    EXPECT_THAT(Sent(), IsEmpty());
    EXPECT_FALSE(std::holds_alternative<WritePending>(t.program().edit));
}

TEST_F(EditingTest, MovingToAnotherRowWritesAtOnceAndTheLaterFocusOnlyArmsTheReadBack) {
    TypeTitle(t, 4, "100");

    OnCurrentItemChanged(host);
    // A change of row sends the pending write right away, but does not arm the post-edit timer.
    EXPECT_THAT(Sent(), ElementsAre(kWrite100ToRegister4));
    EXPECT_THAT(t.window.At(control::kPostEditTimer).periods, IsEmpty());

    OnListFocus(host);
    // Focus then finds no write left to send and only arms the read-back.
    EXPECT_THAT(Sent(), ElementsAre(kWrite100ToRegister4));
    EXPECT_EQ(t.window.Period(control::kPostEditTimer), 100);
}

TEST_F(EditingTest, NothingIsWrittenWithoutAConfirmedEditOrOutsideThePause) {
    // With no edit, neither event writes anything.
    OnCurrentItemChanged(host);
    OnListFocus(host);
    EXPECT_THAT(Sent(), IsEmpty());

    // A click on 读取数据 during the edit ends the pause: the focus event
    // that follows neither writes nor arms the read-back; the write waits.
    TypeTitle(t, 4, "100");
    SendReadRequest(host);
    OnListFocus(host);
    // Only the read request is sent; the focus neither writes nor arms the timer, and the write
    // stays pending.
    EXPECT_THAT(Sent(), ElementsAre(kReadRequestAddress1));
    EXPECT_THAT(t.window.At(control::kPostEditTimer).periods, IsEmpty());
    EXPECT_TRUE(std::holds_alternative<WritePending>(t.program().edit));

    OnCurrentItemChanged(host);
    // The next change of row finally sends the write that waited.
    EXPECT_THAT(Sent(), ElementsAre(kReadRequestAddress1, kWrite100ToRegister4));
}

TEST_F(EditingTest, TheWriteGoesOutWhateverTheLampShows) {
    // The lamp is red here, because this request is still unanswered.
    SendReadRequest(host);  // red: no answer yet
    EditAndLeave(4, "100");
    EXPECT_THAT(Sent(), ElementsAre(kReadRequestAddress1, kWrite100ToRegister4));

    // Clicking connect while connected disconnects, and the lamp turns gray.
    OnConnectClicked(host);         // gray: disconnected
    // The cell text is put back to the value shown before, so that "100" counts as a change again.
    t.window.rows[4][0] = "01234";  // as the table showed before
    t.port.isOpen = true;           // a closed port drops what it is given; keep it open to see what the handler sends
    EditAndLeave(4, "100");
    EXPECT_THAT(Sent(), ElementsAre(kReadRequestAddress1, kWrite100ToRegister4, kWrite100ToRegister4));
    // Sending the write turns the lamp red, even after a disconnect.
    EXPECT_EQ(t.window.Colour(control::kLamp), LampRed);
}

// --- the value written ---

struct ClampCase {
    // Table row, which is also the register written.
    int row;
    const char* title;
    // The complete frame expected on the port, checksum included.
    Bytes frame;
};

// Used by googletest to name a failing parameter by its row and title instead of raw bytes.
void PrintTo(const ClampCase& c, std::ostream* out) { *out << "row " << c.row << " titled \"" << c.title << '"'; }

class ClampTest : public EditingTest, public ::testing::WithParamInterface<ClampCase> {};

// Leading zeros and blanks around the number are accepted. Negatives and oversized numbers are
// held at the row's bounds, and row 0 never goes below 1.
TEST_P(ClampTest, WritesTheTitleHeldBetweenTheRegistersBounds) {
    EditAndLeave(GetParam().row, GetParam().title);

    EXPECT_THAT(Sent(), ElementsAre(GetParam().frame));
}

INSTANTIATE_TEST_SUITE_P(
    Titles, ClampTest,
    ::testing::Values(ClampCase{4, "100", {0x01, 0x06, 0x00, 0x04, 0x00, 0x64, 0xC9, 0xE0}},
                      ClampCase{4, "00123", {0x01, 0x06, 0x00, 0x04, 0x00, 0x7B, 0x88, 0x28}},
                      ClampCase{4, " 42 ", {0x01, 0x06, 0x00, 0x04, 0x00, 0x2A, 0x49, 0xD4}},
                      ClampCase{4, "-5", {0x01, 0x06, 0x00, 0x04, 0x00, 0x00, 0xC8, 0x0B}},
                      ClampCase{49, "70000", {0x01, 0x06, 0x00, 0x31, 0xFF, 0xFF, 0xD9, 0xB5}},
                      ClampCase{4, "99999999999999999999999", {0x01, 0x06, 0x00, 0x04, 0xFF, 0xFF, 0xC9, 0xBB}},
                      ClampCase{5, "1300", {0x01, 0x06, 0x00, 0x05, 0x04, 0xE2, 0x1B, 0x42}},  // maximum 1250
                      ClampCase{27, "6", {0x01, 0x06, 0x00, 0x1B, 0x00, 0x05, 0x39, 0xCE}},    // maximum 5
                      ClampCase{0, "60", {0x01, 0x06, 0x00, 0x00, 0x00, 0x32, 0x08, 0x1F}},    // maximum 50
                      ClampCase{0, "0", {0x01, 0x06, 0x00, 0x00, 0x00, 0x01, 0x48, 0x0A}},     // no broadcast address
                      ClampCase{0, "-3", {0x01, 0x06, 0x00, 0x00, 0x00, 0x01, 0x48, 0x0A}}));

// --- writing the meter's own address, register 0000H ---

struct AddressCase {
    const char* title;
    const char* deviceId;  // what 设备ID shows afterwards
    const char* stored;    // Modbus_id afterwards
};

// Used by googletest to name a failing parameter by its title.
void PrintTo(const AddressCase& c, std::ostream* out) { *out << "row 0 titled \"" << c.title << '"'; }

class AddressWriteTest : public EditingTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(AddressWriteTest, DeviceIdFollowsTheNewAddressAndOnlyItIsStored) {
    // Row 0 is the meter's address. Typing it changes the device-ID selection and stores the
    // setting.
    EditAndLeave(0, GetParam().title);

    EXPECT_EQ(t.window.CurrentText(control::kDeviceId), GetParam().deviceId);
    // Exactly one save, of the address setting; no other path is written.
    EXPECT_THAT(Stored(), ElementsAre(Pair(std::string(kModbusIdPath), GetParam().stored)));
}

INSTANTIATE_TEST_SUITE_P(Titles, AddressWriteTest,
                         ::testing::Values(AddressCase{"7", "7", "6"}, AddressCase{"60", "50", "49"},
                                           AddressCase{"50", "50", "49"}, AddressCase{"1", "1", "0"},
                                           AddressCase{"0", "1", "0"}));

TEST_F(EditingTest, NewAddressIsWrittenToTheOldOneAndReadBackFromTheNewOne) {
    EditAndLeave(0, "7");
    EXPECT_THAT(Sent(), ElementsAre(Bytes{0x01, 0x06, 0x00, 0x00, 0x00, 0x07, 0xC8, 0x08}));

    // The meter's echo of the write is the frame just sent.
    Deliver(host, Sent().back());  // the meter echoes the write
    OnPostEditTimer(host);

    // After the echo and the post-edit tick, the read-back goes to the new address 7, not the old
    // 1.
    EXPECT_EQ(Sent().back(), kReadRequestAddress7);
}

// --- titles that are no number ---

struct NotANumberCase {
    int row;
    const char* title;
};

// Used by googletest to name a failing parameter by its row and title.
void PrintTo(const NotANumberCase& c, std::ostream* out) { *out << "row " << c.row << " titled \"" << c.title << '"'; }

class NotANumberTest : public EditingTest, public ::testing::WithParamInterface<NotANumberCase> {};

// Empty, unchanged from when the edit began, or no number: nobody typed a value.
TEST_P(NotANumberTest, WritesNothingButTheTableIsStillReadBack) {
    // Each title is either empty, blanks, equal to the start value "01234", or not a plain decimal
    // integer.
    EditAndLeave(GetParam().row, GetParam().title);

    EXPECT_THAT(Sent(), IsEmpty());
    EXPECT_FALSE(std::holds_alternative<WritePending>(t.program().edit));
    // No write went out, so the lamp stays green and the device ID and store are untouched.
    EXPECT_EQ(t.window.Colour(control::kLamp), LampGreen);
    EXPECT_EQ(t.window.CurrentText(control::kDeviceId), "1");
    EXPECT_THAT(Stored(), IsEmpty());
    EXPECT_EQ(t.window.Period(control::kPostEditTimer), 100);

    // The armed read-back still runs: it reads from address 1 and releases the held replies.
    OnPostEditTimer(host);
    EXPECT_THAT(Sent(), ElementsAre(kReadRequestAddress1));
    EXPECT_FALSE(t.program().editHoldsReplies);
}

INSTANTIATE_TEST_SUITE_P(Titles, NotANumberTest,
                         ::testing::Values(NotANumberCase{4, ""}, NotANumberCase{4, "  "}, NotANumberCase{0, ""},
                                           NotANumberCase{4, "01234"}, NotANumberCase{4, "abc"},
                                           NotANumberCase{4, "12.5"}, NotANumberCase{4, "1 2"}, NotANumberCase{4, "+5"},
                                           NotANumberCase{4, "0x10"}, NotANumberCase{4, "--1"},
                                           NotANumberCase{0, "abc"}, NotANumberCase{0, "7a"}));

}  // namespace
