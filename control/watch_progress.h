#pragma once
// What the logger tells a person while it runs and when it ends.
#include <string>

#include "control/meter_exchange.h"

struct WatchTally {
    int readings = 0;    // decoded and written
    int unanswered = 0;  // tries with no answer within the timeout
    int damaged = 0;     // tries answered with a damaged, foreign or refused reply
    int missed = 0;      // readings lost after every retry
    int unstored = 0;    // read, but the output took them no more
    int awayTimes = 0;   // the device went away and came back
    long long awayMs = 0;
};

void CountExchange(WatchTally& tally, const ExchangeOutcome& outcome);

// "readings 12  unanswered 0  damaged 1  00:01:05  last 2026-12-13T22:14:50.123+01:00"
std::string ProgressText(const WatchTally& tally, long long elapsedMs, const std::string& lastTime);
// "12 readings (1 missed), 0 unanswered, 1 damaged in 00:01:05", then the
// times the device was away and the readings not stored, when there were any.
std::string SummaryText(const WatchTally& tally, long long elapsedMs);
// "01:02:05"; hours go past 99 on a long run rather than wrap.
std::string ElapsedText(long long ms);
