/*
 * Converts each reply's and frame's UTC time to local time by asking utcOffsetAt at that instant,
 * then passes it to the trend data or the traffic log. AddTrendReply feeds the trend, then walks
 * the numeric registers in address order and returns a tick only for those not yet listed, with
 * the row each one takes. The other calls change the chart's view or the pause state, or build the
 * status line from the model's fields.
 */
#include "control/trend_model.h"

#include <algorithm>
#include <cmath>

namespace {

std::string TickText(const TrendSeries& series) {
    return series.unit.empty() ? series.name : series.name + " (" + series.unit + ")";
}

}  // namespace

double LocalSeconds(const UtcOffsetAt& offset, double utcSeconds) {
    // The offset is asked for the whole second the instant falls in, found by floor rather than
    // truncation, so -1.5 s asks about second -2.
    return utcSeconds + offset(static_cast<std::int64_t>(std::floor(utcSeconds)));
}

std::int64_t LocalMilliseconds(const UtcOffsetAt& offset, std::int64_t utcMilliseconds) {
    // Floor division: instants before the epoch belong to the second they fall in.
    const std::int64_t seconds = utcMilliseconds / 1000 - (utcMilliseconds % 1000 < 0 ? 1 : 0);
    // The offset is widened to 64 bits before the multiply, so an offset of 3600 adds 3,600,000
    // ms.
    return utcMilliseconds + std::int64_t{offset(seconds)} * 1000;
}

std::vector<NewTick> AddTrendReply(TrendModel& model, double utcSeconds, const DecodedReply& reply) {
    AddReply(model.data, LocalSeconds(model.utcOffsetAt, utcSeconds), reply);
    std::vector<NewTick> ticks;
    int row = 0;
    // Registers come back in address order, so row is the position of a register among all numeric
    // registers, listed or not. If 3 and 7 were listed and 5 now appears, 5 gets row 1.
    for (int address : NumericRegisters(model.data)) {
        const auto at = static_cast<size_t>(address);
        // Because listed is set here, each register is reported once in the model's life.
        if (!model.listed[at]) {
            model.listed[at] = true;
            ticks.push_back({address, row, TickText(model.data.series[at]), model.view.ticked[at]});
        }
        ++row;
    }
    return ticks;
}

void SetTicked(TrendModel& model, int address, bool ticked) {
    // An address outside the register range is ignored and nothing changes.
    if (address < 0 || address >= kRegisterCount) return;
    model.view.ticked[static_cast<size_t>(address)] = ticked;
}

int SpanIndex(const ChartView& view) {
    // Gives kTimeSpans.size() when the view's span is not one of the choices.
    return static_cast<int>(std::find(kTimeSpans.begin(), kTimeSpans.end(), view.span) - kTimeSpans.begin());
}

bool ChooseSpan(TrendModel& model, int index) {
    if (index < 0 || index >= static_cast<int>(kTimeSpans.size())) return false;
    model.view.span = kTimeSpans[static_cast<size_t>(index)];
    return true;
}

Message SetPaused(TrendModel& model, bool paused) {
    if (paused) {
        Pause(model.view, model.data);
        return Message::ResumeButton;
    }
    Resume(model.view);
    return Message::PauseButton;
}

std::string StatusText(const TrendModel& model) {
    // Without a held refresh, the line is the recording status alone.
    if (!model.refreshHeld) return model.recordingStatus;
    return Say(Message::LampRefreshHeldByEdit) + "\n" + model.recordingStatus;
}

void AddSentFrame(TrendModel& model, std::int64_t utcMilliseconds, std::span<const std::uint8_t> bytes) {
    AddSent(model.traffic, LocalMilliseconds(model.utcOffsetAt, utcMilliseconds), bytes);
}

void AddReceivedFrame(TrendModel& model, std::int64_t utcMilliseconds, std::span<const std::uint8_t> bytes,
                      ReplyVerdict verdict) {
    AddReceived(model.traffic, LocalMilliseconds(model.utcOffsetAt, utcMilliseconds), bytes, verdict);
}
