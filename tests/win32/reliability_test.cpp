// The Windows program on the same core: only the answer to our request is
// shown, only typed values are written, and an unanswered request does not
// stop the polling.
#include "tests/win32/main_window_fixture.h"
#include "tests/support/replies.h"

namespace {

using namespace std::chrono_literals;
using namespace control;

Registers Counting(std::uint16_t start) {
    Registers registers{};
    for (size_t a = 0; a < registers.size(); ++a) registers[a] = static_cast<std::uint16_t>(start + a);
    registers[2] = 0;
    return registers;
}

int Rows(HWND list) { return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }

using ReliabilityTest = MainWindowTest;

}  // namespace

TEST_F(ReliabilityTest, OnlyTheAnswerToTheRequestOutIsShownAndOnlyOnce) {
    Click(kConnectButton);
    Deliver(host, ReadReply(Counting(0)));  // nothing asked
    EXPECT_EQ(Rows(List()), 0);

    Click(kReadButton);
    Deliver(host, ReadReply(Counting(0), 2));  // another meter's
    EXPECT_EQ(Rows(List()), 0);
    Deliver(host, ReadReply(Counting(100)));
    ASSERT_EQ(Rows(List()), 50);
    EXPECT_EQ(window.RowTitle(kRegisterList, 0), "00100");
    Deliver(host, ReadReply(Counting(700)));  // a second copy, unasked
    EXPECT_EQ(window.RowTitle(kRegisterList, 0), "00100");
    EXPECT_EQ(host.session.rejectedReplies, 3);
}

TEST_F(ReliabilityTest, AnEditThatTypesNothingNewWritesNothing) {
    Click(kConnectButton);
    FillRows();
    // An emptied cell, then the title the row already shows.
    for (int round = 0; round < 2; ++round) {
        const std::wstring typed = round == 0 ? L"" : Widen(window.RowTitle(kRegisterList, 9));
        HWND edit = EditTitle(9, typed.c_str());
        ASSERT_NE(edit, nullptr);
        SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
        // The read-back still goes out.
        ASSERT_TRUE(PumpUntil([&] { return !port.sent.empty(); }, 2s));
        for (const Bytes& frame : port.sent) EXPECT_FALSE(IsWrite(frame));
        EXPECT_FALSE(std::holds_alternative<WritePending>(host.program.edit));
        Deliver(host, ReadReply(Counting(100)));
        port.sent.clear();
    }
}

TEST_F(ReliabilityTest, AnUnansweredRequestDoesNotStopThePolling) {
    Click(kConnectButton);
    window.SetContent(kIntervalBox, "0.05");
    Click(kAutoRefreshBox);
    ASSERT_TRUE(PumpUntil([&] { return port.sent.size() == 1; }, 2s));
    // No answer: after the response timeout (1118 ms at 9600 bit/s) the next tick sends.
    ASSERT_TRUE(PumpUntil([&] { return port.sent.size() == 2; }, 5s));
    EXPECT_EQ(window.Colour(kLamp), LampRed);
    EXPECT_GE(host.session.unansweredRequests, 1);
    Deliver(host, ReadReply(Counting(0)));
    EXPECT_EQ(window.Colour(kLamp), LampGreen);
    EXPECT_EQ(Rows(List()), 50);
    EXPECT_EQ(host.session.unansweredRequests, 0);
}
