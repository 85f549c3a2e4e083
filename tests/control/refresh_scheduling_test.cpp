/*
 * Checks how the typed auto-refresh interval becomes a timer period, and how the auto-refresh and
 * post-edit timers start, stop and restart around clicks, typing and a register write. Each
 * fixture drives a TestHost through the handlers the window would call. It then reads the fake
 * window's recorded timer periods, where 0 means stopped, and the frames the fake port sent. The
 * read-back tests begin with a write already out and check what a post-edit tick does, depending
 * on whether the meter has answered yet.
 */
#include "control/refresh_scheduling.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <string>
#include <vector>

#include "interfaces/control_names.h"
#include "tests/fakes/user_actions.h"
#include "tests/support/frames.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// --- the period typed in seconds ---

struct PeriodCase {
    // The text as it would stand in the interval box.
    const char* typed;
    // The expected result: whole milliseconds, 0 for stopped, and INT_MAX as the cap.
    int milliseconds;
};

TEST(RefreshPeriod, IsTheTypedSecondsInWholeMillisecondsOrStopped) {
    // For example, "0.5" gives 500. "2147483.647" gives exactly INT_MAX, and "2147483.648" would
    // be one past it, so it stays at INT_MAX. Anything negative, empty or with trailing text gives
    // 0.
    const std::vector<PeriodCase> cases{
        {"3", 3000},
        {"10", 10000},
        {"0.5", 500},
        {"1.2345", 1234},  // truncated, although 1.2345 * 1000 is 1234.4999... in a double
        {"2.9999", 2999},  // truncated, not rounded
        {"0.001", 1},
        {"0.0009", 0},  // under a millisecond
        {"0", 0},
        {"", 0},
        {"-1", 0},
        {"-0.5", 0},
        {"abc", 0},
        {"3s", 0},
        {"2147483.6469", 2147483646},
        {"2147483.647", INT_MAX},
        {"2147483.648", INT_MAX},  // capped, no overflow
        {"99999999999", INT_MAX},
    };
    for (const PeriodCase& c : cases) {
        // The typed text is streamed into the message, so a failing row names its input.
        EXPECT_EQ(RefreshPeriod(c.typed), c.milliseconds) << "typed \"" << c.typed << "\"";
    }
}

// --- auto-refresh: check box, interval box and ticks ---

class AutoRefreshTest : public ::testing::Test {
protected:
    // The checked state is set before the handler runs, because the handler reads it from the
    // window.
    void ClickBox(bool checkedAfterwards) {
        t.window.SetChecked(control::kAutoRefreshBox, checkedAfterwards);
        OnAutoRefreshClicked(t.host);
    }
    // The content is set first, because the handler reads the interval from the box.
    void TypeInterval(const std::string& text) {
        t.window.SetContent(control::kIntervalBox, text);
        OnIntervalChanged(t.host);
    }
    // Every period ever set on the auto-refresh timer, in order; a 0 is a stop.
    const std::vector<int>& AutoRefreshPeriods() { return t.window.At(control::kAutoRefreshTimer).periods; }

    TestHost t;
};

TEST_F(AutoRefreshTest, CheckingTheBoxStartsTheTimerAndUncheckingStopsIt) {
    ClickBox(true);
    ClickBox(false);

    // With nothing typed, checking starts the default 3 s period.
    EXPECT_THAT(AutoRefreshPeriods(), ElementsAre(3000, 0));
}

TEST_F(AutoRefreshTest, EveryChangeOfTheIntervalRestartsTheTimerWhileTheBoxIsChecked) {
    ClickBox(true);

    // An empty interval stops the timer (the 0 below) but leaves the box checked.
    TypeInterval("");
    EXPECT_TRUE(t.window.Checked(control::kAutoRefreshBox));
    TypeInterval("1");
    TypeInterval("10");

    // The first 3000 comes from the check, then one entry follows each typed value: "" gives 0,
    // "1" gives 1000, "10" gives 10000.
    EXPECT_THAT(AutoRefreshPeriods(), ElementsAre(3000, 0, 1000, 10000));
}

TEST_F(AutoRefreshTest, ChangingTheIntervalWithTheBoxUncheckedWaitsForTheNextCheck) {
    TypeInterval("7");
    // Nothing is recorded while unchecked; the typed 7 only takes effect at the next check.
    EXPECT_THAT(AutoRefreshPeriods(), IsEmpty());

    ClickBox(true);
    EXPECT_THAT(AutoRefreshPeriods(), ElementsAre(7000));
}

TEST_F(AutoRefreshTest, EachTickIsAReadRequestBehindTheLampGate) {
    Connect(t);

    // The second tick comes while the first request is still unanswered.
    OnAutoRefreshTimer(t.host);
    OnAutoRefreshTimer(t.host);

    // Only one request goes out. The red lamp shows an answer is awaited, and that blocks the
    // second tick.
    EXPECT_THAT(t.port.sent, ElementsAre(kReadRequestAddress1));
    EXPECT_EQ(t.window.Colour(control::kLamp), LampRed);
}

// --- the read-back after a register write ---

// Connected, the table read once, auto-refresh every 3 s, and register 4
// just written with 100: the write is out and 时钟1 is armed.
class ReadBackTest : public ::testing::Test {
protected:
    // Each step mirrors a user action, so the edit reaches the meter the same way it would in the
    // window.
    void SetUp() override {
        Connect(t);
        ReadTable(t, Registers{});
        t.window.SetChecked(control::kAutoRefreshBox, true);
        OnAutoRefreshClicked(t.host);
        // Row 4 is retitled and the focus moving back to the list sends the write.
        TypeTitle(t, 4, "100");
        OnListFocus(t.host);
        ASSERT_EQ(t.port.sent.back(), kWrite100ToRegister4);
        ASSERT_EQ(t.window.Period(control::kPostEditTimer), 100);
        // Baseline for SentSinceWrite, taken after the write so that only the read-back traffic is
        // counted.
        sentBefore = t.port.sent.size();
    }
    std::vector<Bytes> SentSinceWrite() const {
        // The copy starts after the frames counted at SetUp.
        return {t.port.sent.begin() + static_cast<std::ptrdiff_t>(sentBefore), t.port.sent.end()};
    }

    TestHost t;
    std::size_t sentBefore = 0;
};

TEST_F(ReadBackTest, AnAnswerBeforeTheTimerLetsOneReadOutAndNoneAfterTheDelay) {
    // The echo arrives before the post-edit tick, so the tick may read back at once.
    Deliver(t.host, kWrite100ToRegister4);  // the meter's echo
    struct {
        std::vector<Bytes> sent;
        int postEditPeriod = -1;
        int autoRefreshPeriod = -1;
    } atDelay;
    // Runs when the code under test waits. It records the traffic and both timer periods at that
    // moment, to show what was sent and stopped before the wait.
    t.window.onDelay = [&](int) {
        atDelay.sent = SentSinceWrite();
        atDelay.postEditPeriod = t.window.Period(control::kPostEditTimer);
        atDelay.autoRefreshPeriod = t.window.Period(control::kAutoRefreshTimer);
    };

    OnPostEditTimer(t.host);

    // One wait of 200 ms, taken after the read request was sent.
    EXPECT_THAT(t.window.delays, ElementsAre(200));
    EXPECT_THAT(atDelay.sent, ElementsAre(kReadRequestAddress1));
    // At the wait both timers are already stopped, so no tick can send a second read during it.
    EXPECT_EQ(atDelay.postEditPeriod, 0);
    EXPECT_EQ(atDelay.autoRefreshPeriod, 0);
    EXPECT_THAT(SentSinceWrite(), ElementsAre(kReadRequestAddress1));
    EXPECT_FALSE(t.program().editHoldsReplies);
    // Auto-refresh was started at 3000, stopped before the wait, and restarted at 3000 after it.
    EXPECT_THAT(t.window.At(control::kAutoRefreshTimer).periods, ElementsAre(3000, 0, 3000));

    // The reply to the first request, handled after the delay, rebuilds the table.
    Registers registers{};
    registers[4] = 100;
    // Register 4 holds 100 in the reply, so the rebuilt row must show it.
    Deliver(t.host, ReadReply(registers));
    ASSERT_EQ(t.window.rows.size(), 50u);
    // Values are shown zero-padded to five digits, so 100 reads "00100".
    EXPECT_EQ(t.window.rows[4][0], "00100");
}

TEST_F(ReadBackTest, NoAnswerYetPostponesTheReadBackUntilTheWritesTimeIsUp) {
    // No echo and no timeout yet, so this tick sends nothing and leaves the 100 ms timer running.
    OnPostEditTimer(t.host);
    EXPECT_THAT(SentSinceWrite(), IsEmpty());
    EXPECT_EQ(t.window.Period(control::kPostEditTimer), 100) << "it looks again at the next tick";

    // The write's time runs out; the next tick then treats the write as finished.
    OnResponseTimeout(t.host);
    OnPostEditTimer(t.host);
    EXPECT_THAT(SentSinceWrite(), ElementsAre(kReadRequestAddress1));
    // Once the read-back is out, the post-edit timer stops, the hold on replies ends, and
    // auto-refresh resumes at 3000.
    EXPECT_EQ(t.window.Period(control::kPostEditTimer), 0);
    EXPECT_FALSE(t.program().editHoldsReplies);
    EXPECT_EQ(t.window.Period(control::kAutoRefreshTimer), 3000);
}

TEST_F(ReadBackTest, AutoRefreshStaysOffWhenTheBoxWasUncheckedMeanwhile) {
    // Unchecking during the wait has to be honoured when the read-back finishes.
    t.window.SetChecked(control::kAutoRefreshBox, false);
    OnAutoRefreshClicked(t.host);
    Deliver(t.host, kWrite100ToRegister4);

    OnPostEditTimer(t.host);

    EXPECT_THAT(SentSinceWrite(), ElementsAre(kReadRequestAddress1));
    // The read-back still goes out, but auto-refresh is not restarted.
    EXPECT_EQ(t.window.Period(control::kAutoRefreshTimer), 0);
}

}  // namespace
