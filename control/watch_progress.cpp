/*
 * Keeps a running tally of a logging run from each exchange's outcome, and renders it as progress
 * and summary lines through the message texts. CountExchange is called once per reading attempt,
 * and ProgressText and SummaryText only read the tally. The summary is built in layers, each
 * optional part wrapping the text before it.
 */
#include "control/watch_progress.h"

#include "messages/messages.h"
#include "link/number_texts.h"

std::string ElapsedText(long long ms) {
    const long long s = ms / 1000;
    // Hours are not reduced modulo 24: 90,061,000 ms gives 25:01:01. Milliseconds are truncated.
    return TwoDigitText(s / 3600) + ":" + TwoDigitText(s / 60 % 60) + ":" + TwoDigitText(s % 60);
}

void CountExchange(WatchTally& tally, const ExchangeOutcome& outcome) {
    tally.unanswered += outcome.counts.unanswered;
    // Refused replies are counted with damaged ones.
    tally.damaged += outcome.counts.damaged + outcome.counts.refused;
    // Each outcome counts once as a reading or as a missed one, while its retries add only to
    // unanswered and damaged.
    if (outcome.status == ExitStatus::Done)
        ++tally.readings;
    else
        ++tally.missed;
}

std::string ProgressText(const WatchTally& tally, long long elapsedMs, const std::string& lastTime) {
    // An empty lastTime picks the message without the last reading's time.
    return Say(lastTime.empty() ? Message::Progress : Message::ProgressLast,
               {{"readings", DecimalText(tally.readings)},
                {"unanswered", DecimalText(tally.unanswered)},
                {"damaged", DecimalText(tally.damaged)},
                {"elapsed", ElapsedText(elapsedMs)},
                {"time", lastTime}});
}

std::string SummaryText(const WatchTally& tally, long long elapsedMs) {
    std::string text = Say(tally.missed > 0 ? Message::SummaryMissed : Message::Summary,
                           {{"readings", SayCount(Message::ReadingCountOne, Message::ReadingCountMany, tally.readings)},
                            {"missed", DecimalText(tally.missed)},
                            {"unanswered", DecimalText(tally.unanswered)},
                            {"damaged", DecimalText(tally.damaged)},
                            {"elapsed", ElapsedText(elapsedMs)}});
    // The away part wraps the basic summary, and the not-stored part below wraps whatever came
    // before it.
    if (tally.awayTimes > 0) {
        text =
            Say(Message::SummaryAway,
                {{"summary", text}, {"count", DecimalText(tally.awayTimes)}, {"elapsed", ElapsedText(tally.awayMs)}});
    }
    if (tally.unstored > 0) {
        text = Say(Message::SummaryNotStored,
                   {{"summary", text},
                    {"count", SayCount(Message::ReadingCountOne, Message::ReadingCountMany, tally.unstored)}});
    }
    return text;
}
