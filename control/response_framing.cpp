#include "control/response_framing.h"

#include <algorithm>
#include <optional>

#include "control/connection.h"
#include "control/frame_decoding.h"
#include "interfaces/control_names.h"
#include "interfaces/window.h"
#include "link/response_timeout.h"

namespace {

int CeilMs(Micros t) { return static_cast<int>((t.count() + 999) / 1000); }

// An answer has begun (its first byte) or has an answer's length without
// being whole: from now on the line's silence ends the wait, and the
// response timer is set for when it could. Once per answer, not per byte.
void WatchSilence(Host& host, Micros now) {
    const FrameCollector& collector = host.session.collector;
    if (!collector.awaited || host.session.answer != AnswerWait::Pending) return;
    const std::size_t got = collector.bytes.size();
    if (got != 1 && got != collector.awaited->length) return;
    const std::optional<Micros> due = SilenceDue(collector);
    if (!due) return;
    // The rest of the answer takes its time on the wire before silence can count.
    const long long restMs = got == 1 ? WireMs(collector.awaited->length - 1, host.program.lineBaud) : 0;
    host.window.SetTimerPeriod(control::kResponseTimer, std::max(1, CeilMs(*due - now) + static_cast<int>(restMs)));
}

// One byte of an arrival; arrivedAt is the arrival's stamp, read when the
// first byte that is collected needs it.
void ReceiveByte(Host& host, std::uint8_t value, std::optional<Micros>& arrivedAt) {
    const bool wasReady = host.session.lamp == LampState::Ready;
    if (!wasReady) ShowLamp(host, LampState::Ready);
    NoteAnswer(host);
    if (Collecting(host)) {
        if (!arrivedAt) arrivedAt = NowMicros(host);
        host.session.completed = CollectByte(host.session.collector, value, *arrivedAt);
        if (!host.session.completed) WatchSilence(host, *arrivedAt);
    }
    if (host.session.completed) {
        const int rejectedBefore = host.session.rejectedReplies;
        DecodeFrame(host);
        if (host.session.rejectedReplies != rejectedBefore) {
            ShowLampState(host);
            return;
        }
    }
    // The tooltip only changes with the lamp; keep the per-byte path cheap.
    if (!wasReady) ShowLampState(host);
}

}  // namespace

void OnByteReceived(Host& host, int value) {
    const auto byte = static_cast<std::uint8_t>(value);
    OnBytesReceived(host, std::span(&byte, 1));
}

void OnBytesReceived(Host& host, std::span<const std::uint8_t> bytes) {
    std::optional<Micros> arrivedAt;
    for (const std::uint8_t byte : bytes) ReceiveByte(host, byte, arrivedAt);
}
