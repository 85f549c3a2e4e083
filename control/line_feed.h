#pragma once
// The line's listeners of a running window program, the same in every
// front-end: every frame sent and received, every unanswered request and
// every reply shown reaches the trend window, and each reply shown is a
// recording's line, stamped with the local time of its own instant.
#include <chrono>
#include <cstdint>
#include <span>

#include "control/host.h"
#include "control/shown_recording.h"

inline std::int64_t WallMilliseconds(TimePoint time) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

// `trend` takes AddSent, AddReceived, MarkUnanswered, ShowRefreshHeld and
// AddReply at wall-clock times since the epoch; `showRecording(recording)`
// shows the recording's status after each line; `localTimeOf` is the
// system's clock.
template <class Trend, class ShowRecording>
void FeedTrendAndRecording(Host& host, Trend& trend, Recording& recording, LocalTime (*localTimeOf)(TimePoint),
                           ShowRecording showRecording) {
    host.listeners.sent = [&trend](TimePoint at, std::span<const std::uint8_t> bytes) {
        trend.AddSent(WallMilliseconds(at), bytes);
    };
    host.listeners.received = [&trend](TimePoint at, std::span<const std::uint8_t> bytes, ReplyVerdict verdict) {
        trend.AddReceived(WallMilliseconds(at), bytes, verdict);
    };
    host.listeners.unanswered = [&trend](TimePoint) { trend.MarkUnanswered(); };
    host.listeners.refreshHeld = [&trend](bool held) { trend.ShowRefreshHeld(held); };
    host.listeners.shown = [&host, &trend, &recording, localTimeOf, showRecording](TimePoint at,
                                                                                   const DecodedReply& reply) {
        trend.AddReply(static_cast<double>(WallMilliseconds(at)) / 1000.0, reply);
        if (!IsRecording(recording)) return;
        RecordShownReply(host, recording, localTimeOf(at), reply);
        showRecording(recording);
    };
}
