#include "control/reconnecting_line.h"

#include <algorithm>
#include <utility>

#include "control/watch_progress.h"
#include "messages/messages.h"

std::unique_ptr<SerialLine> ReopenLine(const LineOpener& open, PollClock& clock) {
    // A device that has just gone is not back at once: the first try waits too.
    for (long long dueMs = clock.NowMs() + kReopenEveryMs;; dueMs += kReopenEveryMs) {
        clock.WaitUntil(dueMs);
        if (clock.StopRequested()) return nullptr;
        if (std::unique_ptr<SerialLine> line = open()) return line;
        // A try that took longer than a second is followed by the next at once, not by a burst.
        dueMs = std::max(dueMs, clock.NowMs() - kReopenEveryMs);
    }
}

LineNews NoteExchange(LineWatch& watch, bool lineLost, long long nowMs) {
    if (lineLost) {
        if (!watch.lostAtMs) watch.lostAtMs = nowMs;
        // A loss held back because the line dropped shortly before is told once it has lasted the while.
        if (watch.lossSaid || (watch.saidLossAtMs && nowMs - *watch.saidLossAtMs < kLineNewsEveryMs)) return {};
        watch.lossSaid = true;
        watch.saidLossAtMs = nowMs;
        return {LineChange::Lost};
    }
    if (!watch.lostAtMs) return {};
    const long long awayMs = nowMs - *std::exchange(watch.lostAtMs, std::nullopt);
    if (!std::exchange(watch.lossSaid, false)) return {};
    return {LineChange::Back, awayMs};
}

std::string LineNewsText(const LineNews& news, LinePace pace, const std::string& time, const std::string& port) {
    const bool network = pace == LinePace::Network;
    switch (news.change) {
        case LineChange::Lost:
            return Say(network ? Message::ConnectionGoneRetrying : Message::DeviceGoneRetrying,
                       {{"time", time}, {"port", port}});
        case LineChange::Back:
            return Say(network ? Message::ConnectionBack : Message::DeviceBack,
                       {{"time", time}, {"port", port}, {"elapsed", ElapsedText(news.awayMs)}});
        case LineChange::None:
            break;
    }
    return {};
}
