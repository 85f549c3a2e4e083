#include "control/watch_progress.h"

#include "link/number_texts.h"

namespace {

std::string TwoDigits(long long n) { return n < 10 ? "0" + DecimalText(n) : DecimalText(n); }

// "01:02:05"; hours go past 99 on a long run rather than wrap.
std::string ElapsedText(long long ms) {
    const long long s = ms / 1000;
    return TwoDigits(s / 3600) + ":" + TwoDigits(s / 60 % 60) + ":" + TwoDigits(s % 60);
}

}  // namespace

void CountExchange(WatchTally& tally, const ExchangeOutcome& outcome) {
    tally.unanswered += outcome.counts.unanswered;
    tally.damaged += outcome.counts.damaged + outcome.counts.refused;
    if (outcome.status == ExitStatus::Done)
        ++tally.readings;
    else
        ++tally.missed;
}

std::string ProgressText(const WatchTally& tally, long long elapsedMs, const std::string& lastTime) {
    std::string text = "readings " + DecimalText(tally.readings) + "  unanswered " + DecimalText(tally.unanswered) +
                       "  damaged " + DecimalText(tally.damaged) + "  " + ElapsedText(elapsedMs);
    if (!lastTime.empty()) text += "  last " + lastTime;
    return text;
}

std::string SummaryText(const WatchTally& tally, long long elapsedMs) {
    std::string text = DecimalText(tally.readings) + (tally.readings == 1 ? " reading" : " readings");
    if (tally.missed > 0) text += " (" + DecimalText(tally.missed) + " missed)";
    return text + ", " + DecimalText(tally.unanswered) + " unanswered, " + DecimalText(tally.damaged) + " damaged in " +
           ElapsedText(elapsedMs);
}
