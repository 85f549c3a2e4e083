#include "app/win32/line_feed.h"

#include <chrono>

#include "app/local_clock/local_clock.h"
#include "app/win32/recording_menu.h"
#include "app/win32/trend_window.h"
#include "control/host.h"
#include "control/shown_recording.h"

namespace {

std::int64_t MillisecondsOf(TimePoint time) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

}  // namespace

void FeedLineListeners(Host& host, TrendWindow& trend, Recording& recording) {
    host.listeners.sent = [&trend](TimePoint at, std::span<const std::uint8_t> bytes) {
        trend.AddSent(MillisecondsOf(at), bytes);
    };
    host.listeners.received = [&trend](TimePoint at, std::span<const std::uint8_t> bytes, ReplyVerdict verdict) {
        trend.AddReceived(MillisecondsOf(at), bytes, verdict);
    };
    host.listeners.unanswered = [&trend](TimePoint) { trend.MarkUnanswered(); };
    host.listeners.refreshHeld = [&trend](bool held) { trend.ShowRefreshHeld(held); };
    host.listeners.shown = [&host, &recording, &trend](TimePoint at, const DecodedReply& reply) {
        trend.AddReply(static_cast<double>(MillisecondsOf(at)) / 1000.0, reply);
        if (!IsRecording(recording)) return;
        RecordShownReply(host, recording, LocalTimeOf(at), reply);
        ShowRecording(trend, recording);
    };
}
