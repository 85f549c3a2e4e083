#include "control/frame_collector.h"

#include <algorithm>

#include "link/request_frames.h"
#include "registers/register_map.h"

namespace {

constexpr std::size_t kEchoLength = 8;  // a write is answered with the request itself
constexpr std::uint8_t kReadFunction = 3;
constexpr std::uint8_t kRegisterBytes = 2 * kRegisterCount;
constexpr int kBitsPerChar = 10;
// Older bytes can belong to no frame that is still to end.
constexpr std::size_t kKeptBytes = 2 * static_cast<std::size_t>(kReplyLength);

std::size_t AnswerLength(std::span<const std::uint8_t> request) {
    return request.size() > 1 && request[1] == kReadFunction ? static_cast<std::size_t>(kReplyLength) : kEchoLength;
}

std::uint8_t AwaitedFunction(const FrameCollector& collector) {
    return collector.awaited && collector.awaited->request.size() > 1 ? collector.awaited->request[1] : kReadFunction;
}

std::size_t AwaitedLength(const FrameCollector& collector) {
    return collector.awaited ? collector.awaited->length : static_cast<std::size_t>(kReplyLength);
}

// The frame of `length` bytes that ends with the last byte gathered, if it
// has the awaited function (or its exception) and a checksum that holds.
bool WholeFrameEnds(const Bytes& bytes, std::size_t length, std::uint8_t function) {
    if (bytes.size() < length) return false;
    const std::span<const std::uint8_t> frame = std::span(bytes).last(length);
    if (length == kExceptionReplyLength) {
        if (!IsExceptionReply(frame, function)) return false;
    } else if (frame[1] != function || (function == kReadFunction && frame[2] != kRegisterBytes)) {
        return false;
    }
    return ChecksumHolds(frame);
}

// A frame of the awaited address and function has begun among the last
// bytes and is not yet whole: a pause in it is no end of it.
bool FrameUnderway(const FrameCollector& collector) {
    const Bytes& bytes = collector.bytes;
    const std::size_t length = AwaitedLength(collector);
    const std::uint8_t function = AwaitedFunction(collector);
    const std::size_t first = bytes.size() >= length ? bytes.size() - length + 1 : 0;
    for (std::size_t k = first; k < bytes.size(); ++k) {
        if (collector.awaited && bytes[k] != collector.awaited->request[0]) continue;
        if (k + 1 == bytes.size()) return true;
        if (bytes[k + 1] == ExceptionFunction(function)) {
            if (k + kExceptionReplyLength > bytes.size()) return true;
            continue;
        }
        if (bytes[k + 1] != function) continue;
        if (function != kReadFunction || k + 2 == bytes.size() || bytes[k + 2] == kRegisterBytes) return true;
    }
    return false;
}

// Enough bytes for a whole answer have come and none of them is, nor is
// one on its way: a pause the length of the frame gap ends them.
bool AllDamaged(const FrameCollector& collector) {
    return collector.bytes.size() >= AwaitedLength(collector) && !FrameUnderway(collector);
}

CollectedFrame Take(FrameCollector& collector, FrameEnd end, std::size_t length) {
    CollectedFrame frame{end, {}, {}};
    if (collector.awaited) frame.request = std::move(collector.awaited->request);
    if (end == FrameEnd::Whole) {
        frame.bytes.assign(collector.bytes.end() - static_cast<long>(length), collector.bytes.end());
    } else {
        frame.bytes = std::move(collector.bytes);
    }
    collector.bytes.clear();
    collector.awaited.reset();
    return frame;
}

}  // namespace

void SetLineRate(FrameCollector& collector, int baudRate, Micros byteTimeout) {
    collector.charTime = baudRate > 0 ? Micros(kBitsPerChar * 1'000'000LL / baudRate) : Micros{};
    // A pause shorter than the frame gap is no pause to a meter either: 2 ms
    // at 9600 bit/s (one character 1041 us) becomes 3.5 * 1041 = 3643 us;
    // at 115200 bit/s the gap is 301 us and 2 ms stays.
    collector.byteTimeout = std::max(byteTimeout, FrameGap(collector));
}

void AwaitAnswer(FrameCollector& collector, std::span<const std::uint8_t> request, Micros sentAt) {
    collector.awaited = AwaitedAnswer{Bytes(request.begin(), request.end()), AnswerLength(request), sentAt};
    collector.bytes.clear();
}

void StopAwaiting(FrameCollector& collector) {
    collector.awaited.reset();
    collector.bytes.clear();
}

std::optional<CollectedFrame> CollectByte(FrameCollector& collector, std::uint8_t byte, Micros at) {
    collector.lastByteAt = at;
    if (collector.awaited && at < collector.awaited->sentAt) return std::nullopt;
    if (collector.bytes.size() >= kKeptBytes) {
        collector.bytes.erase(collector.bytes.begin(), collector.bytes.begin() + static_cast<long>(kKeptBytes / 2));
    }
    collector.bytes.push_back(byte);
    const std::uint8_t function = AwaitedFunction(collector);
    const std::size_t length = AwaitedLength(collector);
    if (WholeFrameEnds(collector.bytes, length, function)) return Take(collector, FrameEnd::Whole, length);
    if (WholeFrameEnds(collector.bytes, kExceptionReplyLength, function)) {
        return Take(collector, FrameEnd::Whole, kExceptionReplyLength);
    }
    return std::nullopt;
}

std::optional<Micros> SilenceDue(const FrameCollector& collector) {
    if (collector.bytes.empty() || !collector.lastByteAt) return std::nullopt;
    return *collector.lastByteAt + (AllDamaged(collector) ? FrameGap(collector) : collector.byteTimeout);
}

std::optional<CollectedFrame> CollectSilence(FrameCollector& collector, Micros now) {
    const std::optional<Micros> due = SilenceDue(collector);
    if (!due || now < *due) return std::nullopt;
    return Take(collector, AllDamaged(collector) ? FrameEnd::Damaged : FrameEnd::CutShort, 0);
}

Micros AnswerRestOnWire(const FrameCollector& collector) {
    const Bytes& got = collector.bytes;
    if (!collector.awaited || got.empty()) return Micros{};
    const bool begun = got.size() >= 2 && !MarksException(got[1]);
    const std::size_t certain = begun ? collector.awaited->length : kExceptionReplyLength;
    if (got.size() >= certain) return Micros{};
    // Woken later than half the byte timeout, a front-end would find the silence due while the rest of the answer
    // still waits unread with the system, and take a whole reply for one cut short.
    return std::min(collector.charTime * static_cast<long>(certain - got.size()), collector.byteTimeout / 2);
}

Micros FrameGap(const FrameCollector& collector) { return collector.charTime * 7 / 2; }

bool LineSettled(const FrameCollector& collector, Micros now) {
    if (collector.awaited) return false;
    return !collector.lastByteAt || now >= *collector.lastByteAt + FrameGap(collector);
}
