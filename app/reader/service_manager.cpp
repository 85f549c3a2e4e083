/*
 * Talks to systemd through sd-daemon: it reports readiness, sends watchdog pings paced by the poll
 * clock, and finds a credential file the unit handed over. The clock pings at most once per
 * quarter of the watchdog period, and it cuts long waits into slices so that no ping comes late.
 */
#include "app/reader/service_manager.h"

#include <systemd/sd-daemon.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>

void TellServiceReady() { sd_notify(0, "READY=1"); }

WatchedPollClock::WatchedPollClock() {
    std::uint64_t periodUs = 0;
    if (sd_watchdog_enabled(0, &periodUs) > 0) {
        // The period comes in microseconds, so dividing by 4000 gives a quarter of it in
        // milliseconds, for example 20000000 / 4000 = 5000 ms, with 1 ms as the floor.
        pingEveryMs_ = std::max<long long>(1, static_cast<long long>(periodUs / 4000));
        lastPingMs_ = NowMs() - pingEveryMs_;  // the first exchange pings
    }
}

void WatchedPollClock::TellAlive() {
    const long long now = NowMs();
    if (pingEveryMs_ == 0 || now - lastPingMs_ < pingEveryMs_) return;
    sd_notify(0, "WATCHDOG=1");
    lastPingMs_ = now;
}

void WatchedPollClock::WaitUntil(long long dueMs) {
    if (pingEveryMs_ == 0) return steady_.WaitUntil(dueMs);
    do {
        TellAlive();
        // Each slice ends at the earlier of the due time and the next ping time; the loop ends
        // early on a stop request.
        steady_.WaitUntil(std::min(dueMs, lastPingMs_ + pingEveryMs_));
    } while (NowMs() < dueMs && !StopRequested());
}

std::string ServiceCredentialFile(const std::string& name) {
    const char* directory = std::getenv("CREDENTIALS_DIRECTORY");
    if (directory == nullptr || *directory == '\0') return {};
    const std::string path = std::string(directory) + "/" + name;
    std::ifstream file(path, std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const bool blank = content.find_first_not_of(" \t\r\n") == std::string::npos;
    return blank ? std::string() : path;
}
