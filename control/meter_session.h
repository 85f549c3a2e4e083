#pragma once
// What the program knows of one meter on the line: the answer it awaits and
// the bytes gathered for it, and the lamp that the windows paint from it.
// Decisions read this, never a widget.
#include <chrono>
#include <cstdint>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "control/frame_collector.h"
#include "link/line_types.h"
#include "registers/reply_decoding.h"

// The status lamp. Each state is painted in one colour (see LampColour).
enum class LampState {
    Unlit,         // black: never connected
    Ready,         // green: the meter may be asked
    Waiting,       // red: a request is out with no answer yet, or the port did not open
    Disconnected,  // gray
};

// The answer to the request or text command that went out last.
enum class AnswerWait {
    None,     // none is awaited: it came, or nothing went out
    Pending,  // no byte yet (for a frame: not yet whole) and its time is not up
    Overdue,  // no byte came within the response timeout
};

// The texts of one row of the register list after the title: value, bytes,
// address, remark.
struct ShownRow {
    static constexpr std::size_t kCells = 4;
    std::array<std::string, kCells> cells;
};

struct MeterSession {
    FrameCollector collector;
    // A frame that ended the wait, from the byte or the silence that ended it
    // until DecodeFrame has dealt with it, within the same event.
    std::optional<CollectedFrame> completed;
    LampState lamp = LampState::Unlit;

    // Slave address of the read request that is out and not yet answered.
    std::optional<int> awaitedAddress;
    AnswerWait answer = AnswerWait::None;
    int unansweredRequests = 0;  // in a row, since the meter last sent a byte
    TimePoint lastSentAt{};
    // The first request or command sent since the last good reply: the
    // table's values are stale from its response timeout on, whatever went
    // out after it.
    std::optional<TimePoint> firstSentSinceGoodReply;
    std::optional<TimePoint> silentSince;    // when the first of them went out
    std::optional<TimePoint> lastGoodReply;  // when a reply was last shown
    int rejectedReplies = 0;                 // damaged, foreign or unfinished replies ignored since connecting

    // The last reply shown, decoded over the one before it.
    KeptReply shownReply;
    // The register list's cells as DecodeFrame last wrote them; empty until
    // it first fills the list.
    std::vector<ShownRow> shownRows;
};

// The lamp's fill, 0x00BBGGRR.
std::uint32_t LampColour(LampState lamp);
inline constexpr std::uint32_t LampGreen = 65280;
inline constexpr std::uint32_t LampRed = 255;
inline constexpr std::uint32_t LampGray = 8421504;

// A clock's reading on the collector's time line.
template <typename Clock, typename Duration>
Micros MicrosOf(std::chrono::time_point<Clock, Duration> at) {
    return std::chrono::duration_cast<Micros>(at.time_since_epoch());
}
