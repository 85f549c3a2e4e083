#pragma once
// What the trend window holds and decides, for every front-end: the trend,
// the chart's view, which registers its tick list shows, and the traffic
// log, all in local time. A front-end binds its controls to these calls and
// paints what they return.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "control/chart_geometry.h"
#include "control/traffic_log.h"
#include "control/trend_series.h"
#include "messages/messages.h"
#include "registers/reply_decoding.h"

// How far the local clock is ahead of UTC at the given instant (seconds
// since the epoch), as the platform's time zone rules say for that instant.
// Asked per sample, so that times stay right across a daylight-saving change.
using UtcOffsetAt = std::function<int(std::int64_t utcSeconds)>;

struct TrendModel {
    explicit TrendModel(UtcOffsetAt offset) : utcOffsetAt(std::move(offset)) {}

    UtcOffsetAt utcOffsetAt;
    TrendData data;
    ChartView view;
    TrafficLog traffic;
    std::array<bool, kRegisterCount> listed{};  // registers given a tick so far
    std::string recordingStatus;                // as RecordingStatus words it
    bool refreshHeld = false;                   // an edit holds auto-refresh
};

// A register that has just carried its first number: its tick's text
// ("0003H 当前电压值 (V)"), whether it starts ticked, and the row it goes to in
// the tick list, which is kept in address order.
struct NewTick {
    int address = 0;
    int row = 0;
    std::string text;
    bool ticked = false;
};

// Adds a reply decoded at `utcSeconds`; returns the ticks to insert, in order.
std::vector<NewTick> AddTrendReply(TrendModel& model, double utcSeconds, const DecodedReply& reply);

void SetTicked(TrendModel& model, int address, bool ticked);

// The time-span choice's position of each span, and the span chosen at a
// position; false (and nothing changed) for a position outside the choice.
int SpanIndex(const ChartView& view);
bool ChooseSpan(TrendModel& model, int index);

// Pauses or resumes the chart; returns the pause button's new caption.
Message SetPaused(TrendModel& model, bool paused);

// The status line under the tabs: while an edit holds auto-refresh (and so
// a recording gets no lines) that comes first, then the recording's status.
std::string StatusText(const TrendModel& model);

// Frames at wall-clock milliseconds since the epoch (UTC), kept in local time.
void AddSentFrame(TrendModel& model, std::int64_t utcMilliseconds, std::span<const std::uint8_t> bytes);
void AddReceivedFrame(TrendModel& model, std::int64_t utcMilliseconds, std::span<const std::uint8_t> bytes,
                      ReplyVerdict verdict);

// Local seconds (or milliseconds) for a wall-clock instant.
double LocalSeconds(const UtcOffsetAt& offset, double utcSeconds);
std::int64_t LocalMilliseconds(const UtcOffsetAt& offset, std::int64_t utcMilliseconds);
