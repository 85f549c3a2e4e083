#include "control/stale_rows.h"

#include "link/response_timeout.h"

bool RowsAreStale(std::optional<TimePoint> lastGoodReply, TimePoint lastSentAt,
                  std::chrono::milliseconds responseTimeout, TimePoint now) {
    if (!lastGoodReply || lastSentAt <= *lastGoodReply) return false;
    return now - lastSentAt >= responseTimeout;
}

bool RowsAreStaleNow(const Host& host) {
    return RowsAreStale(host.session.lastGoodReply, host.session.lastSentAt,
                        std::chrono::milliseconds(ResponseTimeoutMs(host.program.lineBaud)), host.now());
}
