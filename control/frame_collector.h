#pragma once
// Gathers the meter's answer to one request from the bytes the line hands
// over, for every front-end alike. No I/O and no clock of its own: the caller
// says when each byte came, and asks again once the line has been quiet.
//
// The answer awaited follows from the request: a read (function 3) is
// answered with 105 bytes, a write (function 6) with the 8-byte echo, either
// with a 5-byte exception (function | 0x80). A frame is whole as soon as
// its last byte is in and its checksum holds, from whatever address; stray
// bytes before it are skipped. Bytes stamped before the request went out
// cannot be its answer and are dropped. (Not the request's whole time on the
// wire: a pseudo-terminal, and the simulated meter on one, answer sooner
// than a real line could, and the answer's first bytes would be lost.)
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

#include "link/line_types.h"

using Micros = std::chrono::microseconds;

// A reply that stops mid-frame is over once the line has been silent this
// long. 50 ms by default: above the 16 ms for which common USB-serial
// adapters hold bytes back, with margin. A person may choose 2 to 1000 ms.
inline constexpr int kDefaultByteTimeoutMs = 50;
inline constexpr int kLeastByteTimeoutMs = 2;
inline constexpr int kMostByteTimeoutMs = 1000;

enum class FrameEnd {
    Whole,     // the awaited shape, checksum right (address and contents are the caller's to judge)
    Damaged,   // at least an answer's length of bytes, no whole frame among them nor one begun, then a pause
    CutShort,  // fewer bytes than the answer has, then silence for the byte timeout
};

struct CollectedFrame {
    FrameEnd end = FrameEnd::Whole;
    Bytes bytes;    // the frame; for Damaged and CutShort what was collected
    Bytes request;  // the request it answers; empty for bytes nobody asked for
};

struct AwaitedAnswer {
    Bytes request;
    std::size_t length = 0;  // of a good answer: 105 or 8
    Micros sentAt{};         // bytes stamped earlier are no answer to it
};

struct FrameCollector {
    std::optional<AwaitedAnswer> awaited;              // none: bytes are gathered only to recognise an unasked reply
    Micros charTime{};                                 // one character (10 bits) at the line's rate
    Micros byteTimeout{kDefaultByteTimeoutMs * 1000};  // silence that ends a reply begun
    Bytes bytes;                                       // gathered since the request left the wire
    std::optional<Micros> lastByteAt;                  // the line's last byte, kept or dropped
};

// The line's rate, for the wire times, and the byte timeout chosen for it;
// the byte timeout is never shorter than the silence between frames.
void SetLineRate(FrameCollector& collector, int baudRate, Micros byteTimeout);
// A request went out at sentAt: what came before is no answer to it.
void AwaitAnswer(FrameCollector& collector, std::span<const std::uint8_t> request, Micros sentAt);
// Forget the awaited answer and everything gathered.
void StopAwaiting(FrameCollector& collector);
// One byte from the line at `at`. The frame it completes ends the wait.
std::optional<CollectedFrame> CollectByte(FrameCollector& collector, std::uint8_t byte, Micros at);
// Ends a wait that the line's silence up to `now` decides: a damaged frame
// after the silence between frames, a cut-short one (or one that has begun
// after stray bytes) after the byte timeout.
std::optional<CollectedFrame> CollectSilence(FrameCollector& collector, Micros now);
// When CollectSilence can next end the wait; none while nothing has come.
std::optional<Micros> SilenceDue(const FrameCollector& collector);
// How long the rest of an answer that has begun takes on the wire at the
// least: a front-end may leave the line alone that long rather than wake for
// every few bytes. Until the function code is in, the answer may be a 5-byte
// exception. Never more than half the byte timeout. Zero when nothing is
// awaited or nothing has come.
Micros AnswerRestOnWire(const FrameCollector& collector);
// The silence between two frames: 3.5 characters. 9600 bit/s: 3645 us.
Micros FrameGap(const FrameCollector& collector);
// Nothing awaited and the line quiet for the frame gap: the next request may go.
bool LineSettled(const FrameCollector& collector, Micros now);
