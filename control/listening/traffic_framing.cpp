#include "control/listening/traffic_framing.h"

#include <algorithm>
#include <span>

#include "link/request_frames.h"
#include "link/response_timeout.h"
#include "registers/register_map.h"

namespace {

constexpr std::uint8_t kRead = 3;
constexpr std::uint8_t kWrite = 6;
constexpr std::size_t kRequestLength = 8;  // a write's echo too
constexpr int kBitsPerChar = 10;
constexpr int kLastAddress = 247;  // 0 is a broadcast, which nobody answers
// Older bytes belong to no frame still to end.
constexpr std::size_t kKeptBytes = 2 * static_cast<std::size_t>(kReplyLength);

using Frame = std::span<const std::uint8_t>;

int Get2(Frame frame, std::size_t offset) { return frame[offset] * 256 + frame[offset + 1]; }

// A read's answer of `count` registers: address, function, byte count, the registers, the checksum.
constexpr std::size_t ReadAnswerLength(int count) { return 5 + 2 * static_cast<std::size_t>(count); }

bool IsAddress(std::uint8_t byte) { return byte >= 1 && byte <= kLastAddress; }

// A request this meter could be asked: a read within its 50 registers, or a write of one of them.
bool AsksOurRegisters(Frame request) {
    const int first = Get2(request, 2);
    if (request[1] == kWrite) return first < kRegisterCount;
    const int count = Get2(request, 4);
    return count >= 1 && first + count <= kRegisterCount;
}

// The `length` bytes that end with the last byte heard, when there are so many.
std::optional<Frame> Last(const Bytes& bytes, std::size_t length) {
    if (bytes.size() < length) return std::nullopt;
    return Frame(bytes).last(length);
}

Micros FrameGap(const TrafficListener& listener) { return listener.charTime * 7 / 2; }

// How long after a request its answer may still begin: the meter's turn-round and the answer's time on the wire.
Micros AnswerWindow(const TrafficListener& listener) {
    const int baud =
        listener.charTime.count() > 0 ? kBitsPerChar * 1'000'000 / static_cast<int>(listener.charTime.count()) : 0;
    return std::chrono::milliseconds(ResponseTimeoutMs(baud));
}

// The bytes from k on are the start of a frame that has not ended yet: a silence now may be a pause within it.
bool FrameBegins(const Bytes& bytes, std::size_t k) {
    const std::size_t have = bytes.size() - k;
    if (!IsAddress(bytes[k])) return false;
    if (have == 1) return true;
    const std::uint8_t function = bytes[k + 1];
    if (function == ExceptionFunction(kRead) || function == ExceptionFunction(kWrite)) {
        return have < kExceptionReplyLength;
    }
    if (function != kRead && function != kWrite) return false;
    if (have < kRequestLength) return true;
    // Only a read's answer is longer than a request.
    const std::uint8_t byteCount = bytes[k + 2];
    return function == kRead && byteCount % 2 == 0 && byteCount > 0 && byteCount <= 2 * kRegisterCount &&
           have < ReadAnswerLength(byteCount / 2);
}

void Skip(TrafficListener& listener, std::size_t count) {
    listener.counts.skippedBytes += static_cast<long long>(count);
    listener.bytes.erase(listener.bytes.begin(), listener.bytes.begin() + static_cast<long>(count));
}

// The frame of `length` bytes that ends the bytes heard is taken: what came before it is skipped.
void Take(TrafficListener& listener, std::size_t length) {
    listener.counts.skippedBytes += static_cast<long long>(listener.bytes.size() - length);
    listener.bytes.clear();
}

// A silence parts frames: keep only a frame that may still be coming.
void PartAtSilence(TrafficListener& listener) {
    std::size_t k = 0;
    while (k < listener.bytes.size() && !FrameBegins(listener.bytes, k)) ++k;
    Skip(listener, k);
}

// The request heard last gets no answer now: a write is said to be unanswered, a read counted.
void EndRequest(TrafficListener& listener, std::vector<HeardExchange>& heard) {
    if (!listener.request) return;
    const Frame request = listener.request->frame;
    if (request[1] == kWrite) {
        heard.emplace_back(HeardWrite{request[0], Get2(request, 2), Get2(request, 4), WriteAnswer::Unanswered, 0});
    } else {
        ++listener.counts.unmatchedFrames;
    }
    listener.request.reset();
}

// The answer to the read request heard last, ending with the last byte.
bool TakeReadAnswer(TrafficListener& listener, std::vector<HeardExchange>& heard) {
    if (!listener.request || listener.request->frame[1] != kRead) return false;
    const Frame request = listener.request->frame;
    const int count = Get2(request, 4);
    const std::optional<Frame> answer = Last(listener.bytes, ReadAnswerLength(count));
    if (!answer || (*answer)[0] != request[0] || (*answer)[1] != kRead || (*answer)[2] != 2 * count ||
        !ChecksumHolds(*answer)) {
        return false;
    }
    HeardRead read{request[0], Get2(request, 2), {}};
    for (int r = 0; r < count; ++r) read.values.push_back(static_cast<std::uint16_t>(Get2(*answer, 3 + 2 * r)));
    heard.emplace_back(std::move(read));
    listener.request.reset();
    Take(listener, answer->size());
    return true;
}

bool TakeRefusal(TrafficListener& listener, std::vector<HeardExchange>& heard) {
    const std::optional<Frame> refusal = Last(listener.bytes, kExceptionReplyLength);
    if (!refusal || !IsAddress((*refusal)[0]) ||
        ((*refusal)[1] != ExceptionFunction(kRead) && (*refusal)[1] != ExceptionFunction(kWrite)) ||
        !ChecksumHolds(*refusal)) {
        return false;
    }
    const int code = (*refusal)[2];
    const std::optional<HeardRequest>& request = listener.request;
    if (request && request->frame[0] == (*refusal)[0] && ExceptionFunction(request->frame[1]) == (*refusal)[1]) {
        const Frame asked = request->frame;
        if (asked[1] == kWrite) {
            heard.emplace_back(HeardWrite{asked[0], Get2(asked, 2), Get2(asked, 4), WriteAnswer::Refused, code});
        } else {
            heard.emplace_back(HeardRefusal{asked[0], code});
        }
        listener.request.reset();
    } else {
        ++listener.counts.unmatchedFrames;
    }
    Take(listener, kExceptionReplyLength);
    return true;
}

// A request, or the echo of the write heard last.
bool TakeRequestOrEcho(TrafficListener& listener, Micros at, std::vector<HeardExchange>& heard) {
    const std::optional<Frame> frame = Last(listener.bytes, kRequestLength);
    if (!frame || !IsAddress((*frame)[0]) || ((*frame)[1] != kRead && (*frame)[1] != kWrite) ||
        !ChecksumHolds(*frame)) {
        return false;
    }
    if (listener.request && (*frame)[1] == kWrite && std::ranges::equal(*frame, listener.request->frame)) {
        heard.emplace_back(HeardWrite{(*frame)[0], Get2(*frame, 2), Get2(*frame, 4), WriteAnswer::Echoed, 0});
        listener.request.reset();
    } else {
        EndRequest(listener, heard);
        if (AsksOurRegisters(*frame)) {
            listener.request = HeardRequest{Bytes(frame->begin(), frame->end()), at};
        } else {
            ++listener.counts.unmatchedFrames;
        }
    }
    Take(listener, kRequestLength);
    return true;
}

// A read's answer to no request heard: framed, so that its bytes are not taken for others, and counted.
bool TakeUnaskedAnswer(TrafficListener& listener) {
    for (int count = 1; count <= kRegisterCount; ++count) {
        const std::optional<Frame> answer = Last(listener.bytes, ReadAnswerLength(count));
        if (!answer) return false;
        if ((*answer)[1] != kRead || (*answer)[2] != 2 * count || !IsAddress((*answer)[0]) || !ChecksumHolds(*answer)) {
            continue;
        }
        ++listener.counts.unmatchedFrames;
        Take(listener, answer->size());
        return true;
    }
    return false;
}

bool AnswerOverdue(const TrafficListener& listener, Micros now) {
    return listener.request && now - listener.request->heardAt > AnswerWindow(listener);
}

}  // namespace

void SetListeningRate(TrafficListener& listener, int baudRate) {
    listener.charTime = baudRate > 0 ? Micros(kBitsPerChar * 1'000'000LL / baudRate) : Micros{};
}

void HearByte(TrafficListener& listener, std::uint8_t byte, Micros at, std::vector<HeardExchange>& heard) {
    if (AnswerOverdue(listener, at)) EndRequest(listener, heard);
    const bool timed = listener.charTime.count() > 0;
    if (timed && listener.lastByteAt && at - *listener.lastByteAt >= FrameGap(listener)) PartAtSilence(listener);
    listener.lastByteAt = at;
    if (listener.bytes.size() >= kKeptBytes) Skip(listener, kKeptBytes / 2);
    listener.bytes.push_back(byte);
    // The longest frame first: a shorter one ending with the same byte would lie within it.
    if (TakeReadAnswer(listener, heard) || TakeRequestOrEcho(listener, at, heard) || TakeRefusal(listener, heard)) {
        return;
    }
    TakeUnaskedAnswer(listener);
}

Micros RestOnWire(const TrafficListener& listener) {
    const Bytes& bytes = listener.bytes;
    if (bytes.size() < 2) return Micros{};
    std::size_t length = 0;
    if (listener.request && bytes[0] == listener.request->frame[0] && bytes[1] == listener.request->frame[1]) {
        const Frame request = listener.request->frame;
        length = request[1] == kRead ? ReadAnswerLength(Get2(request, 4)) : kRequestLength;
    } else if (!listener.request && (bytes[1] == kRead || bytes[1] == kWrite)) {
        length = kRequestLength;
    }
    if (bytes.size() >= length) return Micros{};
    return listener.charTime * static_cast<long>(length - bytes.size());
}

void HearSilence(TrafficListener& listener, Micros now, std::vector<HeardExchange>& heard) {
    if (AnswerOverdue(listener, now)) EndRequest(listener, heard);
    if (listener.bytes.empty() || !listener.lastByteAt) return;
    const Micros quiet = now - *listener.lastByteAt;
    if (quiet >= std::chrono::milliseconds(kDefaultByteTimeoutMs)) {
        Skip(listener, listener.bytes.size());
    } else if (listener.charTime.count() > 0 && quiet >= FrameGap(listener)) {
        PartAtSilence(listener);
    }
}
