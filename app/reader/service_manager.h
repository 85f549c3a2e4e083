#pragma once
// What the publisher tells systemd and takes from it when it runs as the
// service (Type=notify, WatchdogSec=, LoadCredential=). Outside systemd
// (no NOTIFY_SOCKET, no CREDENTIALS_DIRECTORY) none of it does anything.
#include <string>

#include "app/reader/steady_poll_clock.h"

// Says the publisher is ready: its sinks and its port are set up and it polls.
void TellServiceReady();

// The poll loop's clock, which tells the watchdog that the loop still
// turns: while it waits between rounds, and at each TellAlive (before each
// exchange), at most four times per watchdog period. An exchange that
// hangs stops the pings, and systemd restarts the service.
class WatchedPollClock final : public PollClock {
public:
    WatchedPollClock();
    long long NowMs() const override { return steady_.NowMs(); }
    void WaitUntil(long long dueMs) override;
    bool StopRequested() const override { return steady_.StopRequested(); }
    void TellAlive();

private:
    SteadyPollClock steady_;
    long long pingEveryMs_ = 0;  // 0: no watchdog asked for
    long long lastPingMs_ = 0;
};

// The file of the credential `name` that the unit handed over, or "" when
// there is none or it holds only blanks (the unit's stand-in for a file
// that is not there).
std::string ServiceCredentialFile(const std::string& name);
