#include "app/qt/line_feed.h"

#include <chrono>

#include "app/local_clock/local_clock.h"
#include "app/qt/recording_menu.h"
#include "app/qt/trend_menu.h"
#include "app/qt/trend_window.h"
#include "control/host.h"
#include "control/shown_recording.h"

namespace {

std::int64_t MillisecondsOf(TimePoint time) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

}  // namespace

void FeedLineListeners(Host& host, QtWindow& window, Recording& recording) {
    TrendWindow& trend = TrendWindowOf(window);
    host.listeners.sent = [&trend](TimePoint at, std::span<const std::uint8_t> bytes) {
        trend.AddSent(MillisecondsOf(at), bytes);
    };
    host.listeners.received = [&trend](TimePoint at, std::span<const std::uint8_t> bytes, ReplyVerdict verdict) {
        trend.AddReceived(MillisecondsOf(at), bytes, verdict);
    };
    host.listeners.unanswered = [&trend](TimePoint) { trend.MarkUnanswered(); };
    host.listeners.refreshHeld = [&trend](bool held) { trend.ShowRefreshHeld(held); };
    host.listeners.shown = [&host, &window, &recording, &trend](TimePoint at, const DecodedReply& reply) {
        trend.AddReply(static_cast<double>(MillisecondsOf(at)) / 1000.0, reply);
        if (!IsRecording(recording)) return;
        RecordShownReply(host, recording, LocalTimeOf(at), reply);
        ShowRecording(window, recording);
    };
}
