#pragma once
// Frames the traffic of a line that another master drives, both ways, from the bytes heard and their times, and
// pairs each reply with the request before it. It never sends; no I/O and no clock of its own.
//
// Frames are known by their shape and checksum: a request is 8 bytes (function 3 for registers within the 50, or
// function 6), a read's answer 3 + 2·count + 2 bytes, a write's answer the request echoed, a refusal 5 bytes.
// Where the line's rate is known, a silence of 3.5 characters also parts frames: bytes before it that cannot be
// the start of a frame still coming are skipped. Everything else (noise, collisions, frames cut short, other
// functions) is skipped and counted, never taken for a value.
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "control/frame_collector.h"
#include "link/line_types.h"

// A read that was answered: the registers from firstRegister on, as the meter sent them.
struct HeardRead {
    int address = 0;
    int firstRegister = 0;
    std::vector<std::uint16_t> values;
};

enum class WriteAnswer { Echoed, Refused, Unanswered };

// A write the master made, and what the meter said to it.
struct HeardWrite {
    int address = 0;
    int registerAddress = 0;
    int value = 0;
    WriteAnswer answer = WriteAnswer::Echoed;
    int exceptionCode = 0;  // Refused: the meter's exception code

    friend bool operator==(const HeardWrite&, const HeardWrite&) = default;
};

// A read the meter refused with an exception.
struct HeardRefusal {
    int address = 0;
    int exceptionCode = 0;

    friend bool operator==(const HeardRefusal&, const HeardRefusal&) = default;
};

using HeardExchange = std::variant<HeardRead, HeardWrite, HeardRefusal>;

struct TrafficCounts {
    long long skippedBytes = 0;     // in no frame: noise, collisions, frames cut short, other functions
    long long unmatchedFrames = 0;  // whole frames with no pair: replies nobody asked for, reads nobody answered,
                                    // requests for registers the meter does not have
};

struct HeardRequest {
    Bytes frame;       // its 8 bytes
    Micros heardAt{};  // its last byte
};

struct TrafficListener {
    Micros charTime{};  // one character at the line's rate; zero when the rate is not known
    Bytes bytes;        // heard since the last frame
    std::optional<Micros> lastByteAt;
    std::optional<HeardRequest> request;  // the last request, while its answer may still come
    TrafficCounts counts;
};

// The line's rate, for the silence between frames and the answer's time; 0 when not known.
void SetListeningRate(TrafficListener& listener, int baudRate);
// One byte heard at `at`; what it completes is added to `heard`.
void HearByte(TrafficListener& listener, std::uint8_t byte, Micros at, std::vector<HeardExchange>& heard);
// How long the frame that has begun still takes on the wire at the least (the answer to the request heard last,
// or a request): a front-end may leave the line alone that long rather than wake for every few bytes. Zero when
// none has begun or the rate is not known.
Micros RestOnWire(const TrafficListener& listener);
// The line quiet until `now`: a request whose answer is overdue ends (a write unanswered is added to `heard`),
// and bytes that can no longer become a frame are skipped.
void HearSilence(TrafficListener& listener, Micros now, std::vector<HeardExchange>& heard);
