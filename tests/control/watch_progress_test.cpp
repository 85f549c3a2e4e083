/*
 * Checks the tally of watch exchanges and its one-line progress and summary texts.
 */
#include "control/watch_progress.h"

#include <gtest/gtest.h>

namespace {

TEST(WatchProgress, CountsTriesAndReadingsAndSaysThemInOneLine) {
    WatchTally tally;
    ExchangeOutcome ridden;
    ridden.counts = {1, 2, 1};  // a silent, two damaged and a refused try, then a good one
    CountExchange(tally, ridden);
    ExchangeOutcome missed;
    missed.status = ExitStatus::NoAnswer;
    missed.counts = {3, 0, 0};
    CountExchange(tally, missed);

    // Unanswered adds 1 + 3 and damaged adds 2 + 1, so refused tries count as damaged; 3,723,500
    // ms shows as 01:02:03, and hours never wrap at 24.
    EXPECT_EQ(ProgressText(tally, 3723'500, "2026-12-13T22:14:50.123+01:00"),
              "readings 1  unanswered 4  damaged 3  01:02:03  last 2026-12-13T22:14:50.123+01:00");
    EXPECT_EQ(ProgressText(WatchTally{}, 0, ""), "readings 0  unanswered 0  damaged 0  00:00:00");
    EXPECT_EQ(SummaryText(tally, 125'000), "1 reading (1 missed), 4 unanswered, 3 damaged in 00:02:05");
    EXPECT_EQ(SummaryText(WatchTally{8, 0, 0, 0}, 360'000'000), "8 readings, 0 unanswered, 0 damaged in 100:00:00");
}

}  // namespace
