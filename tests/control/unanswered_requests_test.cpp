// A request or command that draws no answer within the response timeout no
// longer stops the polling: the next tick or click sends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "control/connection.h"
#include "control/refresh_scheduling.h"
#include "interfaces/control_names.h"
#include "tests/fakes/user_actions.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Connected at 9600 bit/s to address 1, auto-refresh ticking, the clock at
// 12:00:00 local time and moved by hand.
class Unanswered : public ::testing::Test {
protected:
    // The host reads its time from the fixture's clock, so the tests move time only by hand;
    // ticking the box and then calling its click handler turns on the auto-refresh that Tick
    // drives.
    Unanswered() {
        t.host.now = [this] { return clock; };
        Connect(t);
        t.window.SetChecked(control::kAutoRefreshBox, true);
        OnAutoRefreshClicked(t.host);
    }
    size_t Requests() const { return t.port.sent.size(); }
    std::string ToolTip() const { return t.window.At(control::kLamp).toolTip; }
    void Tick() { OnAutoRefreshTimer(t.host); }
    // The response timer fires: the meter has stayed silent.
    void Silence() {
        // Asserting the armed period first keeps a timeout from being fired while no request is
        // pending, and moving the clock by that period keeps the time stamps in step.
        ASSERT_EQ(t.window.Period(control::kResponseTimer), 1118) << "no request is waiting for its answer";
        clock += std::chrono::milliseconds(1118);
        OnResponseTimeout(t.host);
    }

    TestHost t;
    TimePoint clock = std::chrono::system_clock::from_time_t(1700000000);
};

}  // namespace

TEST_F(Unanswered, ARequestWithinItsTimeoutStillHoldsTheNextOneBack) {
    // The first tick sends a request and arms the response timer; a second tick before the timeout
    // sends nothing.
    Tick();
    EXPECT_EQ(Requests(), 1u);
    EXPECT_EQ(t.window.Period(control::kResponseTimer), 1118);  // 1000 ms + 113 bytes at 9600 bit/s
    Tick();
    EXPECT_EQ(Requests(), 1u);
}

TEST_F(Unanswered, AfterTheTimeoutTheNextTickSendsAndTheLampStaysRed) {
    Tick();
    // After the timeout the timer is stopped, so the next tick is free to send.
    Silence();
    EXPECT_EQ(t.window.Colour(control::kLamp), LampRed);
    EXPECT_EQ(t.window.Period(control::kResponseTimer), 0);
    Tick();
    EXPECT_EQ(Requests(), 2u);
    Tick();
    EXPECT_EQ(Requests(), 2u) << "the new request waits for its own answer or timeout";
}

TEST_F(Unanswered, WhenTheMeterAnswersAgainTheTableUpdatesAndTheLampTurnsGreen) {
    Tick();
    Silence();
    Tick();
    Silence();
    Tick();
    // Every register is zero except 3, and the table shows its raw value as five digits, 05181.
    Registers registers{};
    registers[3] = 5181;
    Deliver(t.host, ReadReply(registers));
    EXPECT_EQ(t.window.Colour(control::kLamp), LampGreen);
    ASSERT_EQ(t.window.rows.size(), 50u);
    EXPECT_EQ(t.window.rows[3][0], "05181");
    EXPECT_EQ(t.window.Period(control::kResponseTimer), 0);
    EXPECT_THAT(ToolTip(), HasSubstr("ready."));
    EXPECT_THAT(ToolTip(), Not(HasSubstr("not answering")));
}

TEST_F(Unanswered, TheToolTipSaysSinceWhenHowManyAndTheLastGoodReply) {
    Tick();
    Deliver(t.host, ReadReply(Registers{}));
    // The good reply is stamped before the clock moves; the first silent request goes out 3 s
    // later, and each round then adds 1118 ms plus 2 s, while the tooltip keeps the first time.
    const TimePoint goodReply = clock;
    clock += std::chrono::seconds(3);
    const TimePoint firstSilent = clock;
    for (int i = 0; i < 3; ++i) {
        Tick();
        Silence();
        clock += std::chrono::seconds(2);
    }
    EXPECT_THAT(ToolTip(), HasSubstr("not answering since " + ClockText(firstSilent) + ": 3 requests unanswered"));
    EXPECT_THAT(ToolTip(), HasSubstr("last good reply at " + ClockText(goodReply)));
    EXPECT_THAT(ToolTip(), HasSubstr("address, the baud rate and the wiring"));
}

TEST_F(Unanswered, TheModeSwitchDrawsNoAnswerAndPollingGoesOn) {
    // The mode switch sends one frame that holds back the tick just as a read does, until its own
    // timeout.
    OnModeSwitchClicked(t.host);
    ASSERT_EQ(Requests(), 1u);
    Tick();
    EXPECT_EQ(Requests(), 1u);
    Silence();
    Tick();
    EXPECT_EQ(Requests(), 2u);
    EXPECT_EQ(t.port.sent.back()[1], 0x03) << "a read request";
}

TEST_F(Unanswered, AHeldBackRequestStartsNoTimer) {
    Tick();
    Silence();
    // Clicking Connect while connected closes the line, and this also stops the response timer.
    OnConnectClicked(t.host);  // disconnect
    EXPECT_EQ(t.window.Period(control::kResponseTimer), 0);
    // The count stays at the one request from before.
    SendReadRequest(t.host);
    EXPECT_EQ(Requests(), 1u) << "nothing goes out on a closed line";
    EXPECT_EQ(t.window.Period(control::kResponseTimer), 0);
}

TEST(ResponseTimer, TakesTheBaudRateOfTheConnection) {
    TestHost t;
    // Index 6 picks 115200, and the timeout becomes 1000 ms plus 10 ms for the 113 bytes, where
    // 9600 gave 118.
    t.window.SetSelectedIndex(control::kBaudRate, 6);  // 115200
    Connect(t);
    // The connection keeps the rate it opened with.
    t.window.SetSelectedIndex(control::kBaudRate, 0);  // changed afterwards: applies at the next connect
    SendReadRequest(t.host);
    EXPECT_EQ(t.window.Period(control::kResponseTimer), 1010);
}

TEST(ResponseTimer, AWriteThatDrawsNoEchoCountsAsUnanswered) {
    TestHost t;
    Connect(t);
    SendReadRequest(t.host);
    Deliver(t.host, ReadReply(Registers{}));
    // Typing 100 into row 4 and leaving the list sends a write, which arms the same 1118 ms timer
    // as a read, and its timeout marks the answer Overdue.
    TypeTitle(t, 4, "100");
    OnListFocus(t.host);
    EXPECT_EQ(t.window.Period(control::kResponseTimer), 1118);
    OnResponseTimeout(t.host);
    EXPECT_EQ(t.host.session.answer, AnswerWait::Overdue);
}
