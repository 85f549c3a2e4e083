/*
 * Decides whether the rows are stale from two times: the last good reply and the first request
 * sent after it.
 */
#include "control/stale_rows.h"

#include "link/response_timeout.h"

bool RowsAreStale(std::optional<TimePoint> lastGoodReply, std::optional<TimePoint> firstSentSince,
                  std::chrono::milliseconds responseTimeout, TimePoint now) {
    // A missing time, or a request stamped at or before the good reply, never makes the rows
    // stale.
    if (!lastGoodReply || !firstSentSince || *firstSentSince <= *lastGoodReply) return false;
    return now - *firstSentSince >= responseTimeout;
}

bool RowsAreStaleNow(const Host& host) {
    return RowsAreStale(host.session.lastGoodReply, host.session.firstSentSinceGoodReply,
                        std::chrono::milliseconds(ResponseTimeoutMs(host.program.lineBaud)), host.now());
}
