/*
 * Drives reply decoding through a test host that is connected with a read request out to address
 * 1. A delivered reply fills 50 list rows and sets each register's decimals from the format
 * register 0002H. Rows are rewritten in place, and a cell the user typed over comes back. A reply
 * from another address, one with no request out, or a second reply to one request is counted in
 * rejectedReplies and not shown. Frames placed straight in session.completed show that cut-short
 * and damaged ones are counted but a write's echo is not, and that DecodeFrame clears the
 * completed frame.
 */
#include "control/frame_decoding.h"

#include <gtest/gtest.h>

#include "control/connection.h"
#include "interfaces/control_names.h"
#include "link/number_texts.h"
#include "tests/fakes/user_actions.h"
#include "tests/support/frames.h"

namespace {

// Connected, with one read request out to slave address 1.
struct Requested : ::testing::Test {
    // Each test gets a fresh host, and the constructor puts one read request out, so the first
    // Deliver in a test body answers it.
    TestHost t;
    Requested() {
        Connect(t);
        SendReadRequest(t.host);
    }
};

// Register a gets start + a, wrapped to 16 bits, so Counting(1000) gives register 7 the value
// 1007.
Registers Counting(std::uint16_t start) {
    Registers registers{};
    for (size_t a = 0; a < registers.size(); ++a) registers[a] = static_cast<std::uint16_t>(start + a);
    // Register 2 is the format register; zero asks for no decimal places, so every other value
    // shows as a plain padded number.
    registers[2] = 0;
    return registers;
}

}  // namespace

TEST_F(Requested, ShowsTheAnswerAndSetsTheFormatDecimals) {
    Registers registers{};
    // 0x12 in the high byte: 1 gives the tyre registers one place and 2 gives voltage two, so
    // register 3 at 1234 shows as 12.34V and register 30 at 2000 as 200.0.
    registers[2] = 18 << 8;  // high byte 0x12: tyre 1 place, voltage 2 places
    registers[3] = 1234;
    registers[30] = 2000;
    Deliver(t.host, ReadReply(registers));
    ASSERT_EQ(t.window.rows.size(), 50u);
    EXPECT_EQ(t.window.rows[3][1], "12.34V");
    EXPECT_EQ(t.window.rows[30][1], "200.0");
    // Column 1 holds the decoded value and column 4 the remark taken from the program's register
    // map.
    EXPECT_EQ(t.window.rows[30][4], t.program().registerMap.at(30).remark);
    EXPECT_EQ(t.program().registerMap.at(3).decimals, 2);
    EXPECT_EQ(t.program().registerMap.at(30).decimals, 1);
    EXPECT_EQ(t.program().registerMap.at(4).decimals, 0);
}

TEST_F(Requested, RowsAreReplacedInPlaceInAddressOrder) {
    Deliver(t.host, ReadReply(Counting(0)));
    SendReadRequest(t.host);
    Deliver(t.host, ReadReply(Counting(1000)));
    ASSERT_EQ(t.window.rows.size(), 50u);
    for (size_t a = 0; a < 50; ++a) {
        // Column 3 is the address as four hex digits after 0x; below 16 the prefix carries one
        // more zero, so address 5 reads 0x0005 and address 20 reads 0x0014.
        EXPECT_EQ(t.window.rows[a][3], (a < 16 ? "0x000" : "0x00") + HexText(a));
        if (a != 2) {
            // Register 2 is skipped because Counting zeroes it; the others show with one leading
            // zero, register 7 of the second reply as 01007.
            EXPECT_EQ(t.window.rows[a][0], "0" + DecimalText(static_cast<long long>(1000 + a)));
        }
    }
}

// A reply rewrites only the cells that changed: what the list shows must
// still be the reply in full, a title the user typed over and a value that
// can no longer be decoded included.
TEST_F(Requested, AnUnchangedReplyPutsBackAnEditedTitleAndAnUndecodableValueEmptiesItsCell) {
    Registers registers = Counting(0);
    registers[2] = 2 << 8;  // voltage 2 places
    registers[3] = 1234;
    Deliver(t.host, ReadReply(registers));
    ASSERT_EQ(t.window.rows[3][1], "12.34V");
    t.window.rows[7][0] = "99999";  // typed over, the edit not written

    SendReadRequest(t.host);
    Deliver(t.host, ReadReply(registers));
    // The second, identical reply still rewrites row 7, so the typed 99999 goes back to 00007.
    EXPECT_EQ(t.window.rows[7][0], "00007");

    // The second of these two replies is unchanged from the first, so the checks cover a value
    // that stayed undecodable, not only one that just became so.
    registers[2] = 9 << 8;  // voltage 9 places: no value to show
    for (int reply = 0; reply < 2; ++reply) {
        SendReadRequest(t.host);
        Deliver(t.host, ReadReply(registers));
    }
    ASSERT_EQ(t.window.rows.size(), 50u);
    EXPECT_EQ(t.window.rows[3][0], "01234");
    // Only the decoded column empties; column 0 keeps the raw 1234 padded and column 2 its two
    // bytes.
    EXPECT_EQ(t.window.rows[3][1], "");
    EXPECT_EQ(t.window.rows[3][2], "0x04 0xD2");
    EXPECT_EQ(t.window.rows[3][4], t.program().registerMap.at(3).remark);
}

TEST_F(Requested, AReplyFromAnotherAddressIsIgnored) {
    // ReadReply's second argument is the slave address; the request went to address 1, so no row
    // appears and one reply is rejected.
    Deliver(t.host, ReadReply(Counting(0), 2));
    EXPECT_TRUE(t.window.rows.empty());
    EXPECT_EQ(t.host.session.rejectedReplies, 1);
}

TEST_F(Requested, OnlyOneReplyIsShownPerRequest) {
    Deliver(t.host, ReadReply(Counting(0)));
    // The first reply ends the wait, so the second, counting from 1000, is rejected and row 0
    // keeps 00000.
    Deliver(t.host, ReadReply(Counting(1000)));
    ASSERT_EQ(t.window.rows.size(), 50u);
    EXPECT_EQ(t.window.rows[0][0], "00000");
    EXPECT_EQ(t.host.session.rejectedReplies, 1);
}

TEST(DecodeFrame, AReplyWithNoRequestOutIsIgnored) {
    TestHost t;
    Connect(t);
    Deliver(t.host, ReadReply(Counting(0)));
    EXPECT_TRUE(t.window.rows.empty());
    EXPECT_EQ(t.host.session.rejectedReplies, 1);
}

TEST(DecodeFrame, AnAddressChangedWhileTheAnswerIsOnItsWayDoesNotRelabelIt) {
    TestHost t;
    Connect(t);
    SendReadRequest(t.host);                           // to address 1
    t.window.SetSelectedIndex(control::kDeviceId, 1);  // the user picks address 2
    // The reply comes from address 1, where the request went, and is shown even though the
    // selection now names address 2.
    Deliver(t.host, ReadReply(Counting(0), 1));
    EXPECT_EQ(t.window.rows.size(), 50u) << "the answer to the request that went out is still shown";
}

TEST_F(Requested, AFrameThatEndedBrokenIsCountedAndAWritesEchoIsNot) {
    const struct {
        const char* what;
        CollectedFrame frame;
        int rejected;
    } cases[] = {
        {"cut short", {FrameEnd::CutShort, {1, 3, 100}, kReadRequestAddress1}, 1},
        {"damaged", {FrameEnd::Damaged, Bytes(105, 0x11), kReadRequestAddress1}, 1},
        {"a write's echo", {FrameEnd::Whole, kWrite100ToRegister4, kWrite100ToRegister4}, 0},
    };
    for (const auto& c : cases) {
        TestHost t;
        Connect(t);
        SendReadRequest(t.host);
        // The frame is put straight into session.completed and decoded with DecodeFrame; each case
        // gives its end, its bytes and, third, the request it follows.
        t.host.session.completed = c.frame;
        DecodeFrame(t.host);
        EXPECT_TRUE(t.window.rows.empty()) << c.what;
        EXPECT_FALSE(t.host.session.completed) << c.what;
        EXPECT_EQ(t.host.session.rejectedReplies, c.rejected) << c.what;
        // Whatever the frame's end, in each case the wait is no longer Pending afterwards.
        EXPECT_NE(t.host.session.answer, AnswerWait::Pending) << c.what;
    }
}
