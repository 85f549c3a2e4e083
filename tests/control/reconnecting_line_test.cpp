/*
 * Checks the loop that reopens a lost line, and the bookkeeping that decides when a loss or a
 * return is announced. ReopenLine runs on FakePollClock, whose time moves only through WaitUntil
 * or the open callback, so each test can read exact try times. NoteExchange is fed a sequence of
 * exchanges on one LineWatch, each lost or carried whole, and must answer Lost, Back or None;
 * LineNewsText then words that news.
 */
#include "control/reconnecting_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/fakes/fake_serial_line.h"
#include "tests/support/language_scope.h"

namespace {

// Time passes only by waiting, and by opening when a try takes long; a stop
// is asked once the clock reaches stopAtMs.
class FakePollClock final : public PollClock {
public:
    long long NowMs() const override { return now; }
    // Records each due time and moves forward to it, but never past stopAtMs and never backwards,
    // so an overdue wait returns at once.
    void WaitUntil(long long dueMs) override {
        waits.push_back(dueMs);
        now = std::max(now, std::min(dueMs, stopAtMs));
    }
    // A stop is asked from the moment the clock reaches stopAtMs.
    bool StopRequested() const override { return now >= stopAtMs; }

    long long now = 0;
    long long stopAtMs = 1'000'000;
    std::vector<long long> waits;
};

TEST(ReopenLine, TriesOnceASecondUntilThePortOpens) {
    FakePollClock clock;
    std::vector<long long> tries;
    const auto line = ReopenLine(
        [&]() -> std::unique_ptr<SerialLine> {
            tries.push_back(clock.now);
            if (tries.size() < 4) return nullptr;
            return std::make_unique<FakeSerialLine>();
        },
        clock);
    ASSERT_NE(line, nullptr);
    // The first try comes one second after the start, and each failure waits a further second.
    EXPECT_EQ(tries, (std::vector<long long>{1000, 2000, 3000, 4000}));
}

TEST(ReopenLine, ATryThatTakesLongIsFollowedByTheNextAtOnceNotByABurst) {
    FakePollClock clock;
    std::vector<long long> tries;
    const auto line = ReopenLine(
        [&]() -> std::unique_ptr<SerialLine> {
            tries.push_back(clock.now);
            if (tries.size() == 1) clock.now += 3500;  // an open that hangs for 3.5 s
            if (tries.size() < 3) return nullptr;
            return std::make_unique<FakeSerialLine>();
        },
        clock);
    ASSERT_NE(line, nullptr);
    // The hung try ends at 4500, past its next slot. The next try runs at once at 4500 and the one
    // after a second later, rather than catching up with tries at 2000, 3000 and 4000.
    EXPECT_EQ(tries, (std::vector<long long>{1000, 4500, 5500}));
}

TEST(ReopenLine, AStopWhileWaitingEndsItWithoutALine) {
    FakePollClock clock;
    clock.stopAtMs = 2500;
    int tries = 0;
    const auto line = ReopenLine(
        [&]() -> std::unique_ptr<SerialLine> {
            ++tries;
            return nullptr;
        },
        clock);
    EXPECT_EQ(line, nullptr);
    // Tries run at 1000 and 2000; the wait for 3000 ends at 2500, where the stop is seen.
    EXPECT_EQ(tries, 2);
}

// What a polling command meets on its line, in order, and what it then says.
struct Meeting {
    long long atMs;
    bool lineLost;  // false: an exchange carried whole
    LineChange said;
    long long awayMs = 0;  // of a return
};

struct LineNewsCase {
    const char* name;
    std::vector<Meeting> meetings;
};

TEST(NoteExchange, SaysALossOnceAndItsReturnOnceAReadingHasCrossedTheLine) {
    using enum LineChange;
    // In the last case, the loss at 2000 is held back because one was said at 0. At 60 000 a
    // minute has passed since that loss, so it is said. The return at 90 000 reports 88 000 ms
    // away, counted from 2000, when that outage began.
    const LineNewsCase cases[] = {
        {"a line that stays", {{0, false, None}, {50, false, None}}},
        {"two meters and the reopening tries meet one loss; a connection that drops at once is no return",
         {{0, false, None},
          {100, true, Lost},
          {100, true, None},
          {1100, true, None},
          {2100, true, None},
          {3100, false, Back, 3000},
          {3150, false, None}}},
        {"a line that keeps dropping is said once a minute, each said loss with its return",
         {{0, true, Lost},
          {1000, false, Back, 1000},
          {2000, true, None},
          {3000, false, None},
          {59'999, true, None},
          {61'000, false, None},
          {62'000, true, Lost},
          {63'000, false, Back, 1000}}},
        {"a loss held back is said once it outlasts the minute, and then its return",
         {{0, true, Lost},
          {1000, false, Back, 1000},
          {2000, true, None},
          {30'000, true, None},
          {60'000, true, Lost},
          {60'050, true, None},
          {90'000, false, Back, 88'000}}},
    };
    for (const LineNewsCase& c : cases) {
        LineWatch watch;
        for (const Meeting& m : c.meetings) {
            const LineNews news = NoteExchange(watch, m.lineLost, m.atMs);
            EXPECT_EQ(news.change, m.said) << c.name << ", at " << m.atMs;
            // awayMs is checked only where a return is said.
            if (m.said == Back) {
                EXPECT_EQ(news.awayMs, m.awayMs) << c.name << ", at " << m.atMs;
            }
        }
    }
}

TEST(LineNewsText, NamesAConnectionOrASerialDevice) {
    const LanguageScope english(Language::English);
    const LineNews lost{LineChange::Lost};
    const LineNews back{LineChange::Back, 65'000};
    const std::string port = "tcp://192.0.2.10:4001";
    EXPECT_EQ(LineNewsText(lost, LinePace::Network, "T", port),
              "T: the connection to tcp://192.0.2.10:4001 closed; connecting again every second.");
    EXPECT_EQ(LineNewsText(back, LinePace::Network, "T", port),
              "T: connected to tcp://192.0.2.10:4001 again after 00:01:05; reading on.");
    EXPECT_NE(LineNewsText(lost, LinePace::Serial, "T", "/dev/ttyUSB0").find("serial device went away"),
              std::string::npos);
    // News of no change has no text.
    EXPECT_EQ(LineNewsText({}, LinePace::Network, "T", port), "");
}

}  // namespace
