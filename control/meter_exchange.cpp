#include "control/meter_exchange.h"

#include <algorithm>
#include <chrono>

#include "control/frame_collector.h"
#include "control/modbus_exceptions.h"
#include "interfaces/serial_line.h"
#include "messages/messages.h"
#include "link/number_texts.h"
#include "link/request_frames.h"
#include "link/response_timeout.h"
#include "registers/reply_decoding.h"

namespace {

// A network line's answer crosses a serial server and the network: its time
// has nothing to do with a baud rate.
constexpr int kNetworkTimeoutMs = 1000;

// Ten read replies' worth (10 x 105 bytes) for one request: no meter sends
// that much. A line that does (a server at another rate, another device that
// talks) ends the try as damaged rather than be read for as long as it sends.
constexpr std::size_t kMostBytesForOneAnswer = 10 * static_cast<std::size_t>(kReplyLength);

enum class TryResult { Good, Damaged, Exception };

// What went wrong with the line itself during a try.
enum class LineTrouble { None, Lost, Flooded };

// Receive waits in whole milliseconds: at least until `until`.
int ReceiveTimeoutMs(Micros until, Micros now) {
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(std::max(until - now, Micros{0})).count());
}

// Collects the answer to the request that went out at sentAtMs. Nothing at
// all within the timeout is no frame; once bytes have come, the line's
// silence ends the wait (see FrameCollector), at the latest a byte timeout
// past the response timeout.
std::optional<CollectedFrame> ReceiveFrame(SerialLine& line, FrameCollector& collector, Micros sentAt, Micros timeout,
                                           const ExchangeSettings& settings, LineTrouble& trouble) {
    const Micros deadline = sentAt + timeout;
    const Micros lastChance = deadline + collector.byteTimeout;
    Bytes chunk;
    std::size_t received = 0;
    for (;;) {
        const Micros now = line.Now();
        const std::optional<Micros> due = SilenceDue(collector);
        if (!due && now >= deadline) return std::nullopt;
        // A line that never pauses still ends the wait.
        if (due && now >= lastChance) return CollectSilence(collector, Micros::max());
        const Micros until = due ? std::min(*due, lastChance) : deadline;
        // Once the answer has begun, the rest of it takes its time on the wire:
        // resting that long saves waking for every few bytes.
        if (settings.pace == LinePace::Serial) {
            const Micros rest = std::min(AnswerRestOnWire(collector), until - now);
            if (rest > Micros{0}) line.Rest(rest);
        }
        chunk.clear();
        if (!line.Receive(chunk, ReceiveTimeoutMs(until, line.Now()))) {
            trouble = LineTrouble::Lost;
            return std::nullopt;
        }
        received += chunk.size();
        const Micros at = line.Now();
        // Silence counts only once the line has nothing more to hand over.
        if (chunk.empty()) {
            if (std::optional<CollectedFrame> frame = CollectSilence(collector, at)) return frame;
        }
        for (const std::uint8_t byte : chunk) {
            if (std::optional<CollectedFrame> frame = CollectByte(collector, byte, at)) return frame;
        }
        if (received > kMostBytesForOneAnswer) {
            trouble = LineTrouble::Flooded;
            return std::nullopt;
        }
    }
}

// On a shared line the next request, to this meter or another, may go only
// once the line has been quiet for the frame gap: sent sooner, the meters
// take the reply's end and the request for one frame and ignore it.
void RestOutFrameGap(SerialLine& line, const FrameCollector& collector, LinePace pace) {
    if (pace != LinePace::Serial || !collector.lastByteAt) return;
    const Micros left = *collector.lastByteAt + FrameGap(collector) - line.Now();
    if (left > Micros{0}) line.Rest(left);
}

TryResult JudgeRead(const Bytes& frame, int slaveAddress) {
    switch (CheckReadReply(frame, slaveAddress)) {
        case ReplyVerdict::Good:
            return TryResult::Good;
        case ReplyVerdict::Exception:
            return TryResult::Exception;
        default:
            return TryResult::Damaged;
    }
}

TryResult JudgeWrite(const Bytes& frame, const Bytes& request) {
    if (!ChecksumHolds(frame) || frame[0] != request[0]) return TryResult::Damaged;
    if (IsExceptionReply(frame, request[1])) return TryResult::Exception;
    return frame == request ? TryResult::Good : TryResult::Damaged;
}

// Sends the request and judges each answer, until one is good or refused or
// the tries are used up.
// A refused read is tried again (the meter may have been busy); a refused
// write is final, since trying it again would be refused the same way.
template <typename Judge>
ExchangeOutcome Exchange(SerialLine& line, const ExchangeSettings& settings, const Bytes& request, bool retryRefusal,
                         Judge judge) {
    ExchangeOutcome outcome;
    const int timeoutMs = settings.pace == LinePace::Network ? kNetworkTimeoutMs : ResponseTimeoutMs(settings.baudRate);
    const Micros timeout = std::chrono::milliseconds(timeoutMs);
    FrameCollector collector;
    SetLineRate(collector, settings.baudRate, std::chrono::milliseconds(settings.byteTimeoutMs));
    bool flooded = false;
    for (int attempt = 0; attempt <= settings.retries; ++attempt) {
        RestOutFrameGap(line, collector, settings.pace);
        line.Discard();  // late bytes of an earlier try would be taken for this answer
        LineTrouble trouble = LineTrouble::None;
        std::optional<CollectedFrame> frame;
        const Micros sentAt = line.Now();
        AwaitAnswer(collector, request, sentAt);
        if (line.Send(request))
            frame = ReceiveFrame(line, collector, sentAt, timeout, settings, trouble);
        else
            trouble = LineTrouble::Lost;
        if (trouble == LineTrouble::Lost) {
            outcome.status = ExitStatus::PortNotOpen;
            outcome.problem =
                Say(settings.pace == LinePace::Network ? Message::ConnectionClosed : Message::DeviceWentAway);
            return outcome;
        }
        if (trouble == LineTrouble::Flooded) {
            flooded = true;
            ++outcome.counts.damaged;
            if (!retryRefusal) attempt = settings.retries;
            continue;
        }
        if (!frame) {
            ++outcome.counts.unanswered;
            continue;
        }
        const TryResult result = frame->end == FrameEnd::Whole ? judge(frame->bytes) : TryResult::Damaged;
        switch (result) {
            case TryResult::Good:
                RestOutFrameGap(line, collector, settings.pace);
                outcome.status = ExitStatus::Done;
                outcome.frame = std::move(frame->bytes);
                return outcome;
            case TryResult::Exception:
                ++outcome.counts.refused;
                outcome.exceptionCode = frame->bytes[2];
                outcome.frame = std::move(frame->bytes);
                if (!retryRefusal) attempt = settings.retries;
                break;
            case TryResult::Damaged:
                ++outcome.counts.damaged;
                // A write that was answered at all may have been done: it is not sent again.
                if (!retryRefusal) attempt = settings.retries;
                break;
        }
    }
    RestOutFrameGap(line, collector, settings.pace);
    const std::string tries = DecimalText(settings.retries + 1);
    if (outcome.counts.refused > 0) {
        outcome.status = ExitStatus::Refused;
        outcome.problem =
            Say(retryRefusal ? Message::ReadRefused : Message::WriteRefused,
                {{"code", DecimalText(outcome.exceptionCode)}, {"meaning", ExceptionMeaning(outcome.exceptionCode)}});
    } else if (outcome.counts.damaged == 0) {
        outcome.status = ExitStatus::NoAnswer;
        outcome.problem = Say(Message::NoAnswer, {{"tries", tries}, {"ms", DecimalText(timeoutMs)}});
    } else {
        outcome.status = ExitStatus::OnlyDamaged;
        outcome.problem =
            flooded ? Say(Message::LineFlooded, {{"bytes", DecimalText(kMostBytesForOneAnswer)}})
                    : Say(Message::OnlyDamaged, {{"tries", tries}, {"damaged", DecimalText(outcome.counts.damaged)}});
    }
    return outcome;
}

}  // namespace

ExchangeOutcome ReadRegisters(SerialLine& line, const ExchangeSettings& settings) {
    return Exchange(line, settings, BuildReadRequest(settings.slaveAddress), true,
                    [&](const Bytes& frame) { return JudgeRead(frame, settings.slaveAddress); });
}

ExchangeOutcome WriteRegister(SerialLine& line, const ExchangeSettings& settings, int registerAddress, int value) {
    const Bytes request = BuildWriteRequest(settings.slaveAddress, registerAddress, value);
    return Exchange(line, settings, request, false, [&](const Bytes& frame) { return JudgeWrite(frame, request); });
}

WriteReadBack WriteWithReadBack(SerialLine& line, const ExchangeSettings& settings, int registerAddress, int value) {
    constexpr int kSlaveAddressRegister = 0;
    WriteReadBack result;
    result.outcome = ReadRegisters(line, settings);
    if (result.outcome.status != ExitStatus::Done) return result;
    result.before = std::move(result.outcome.frame);
    result.outcome = WriteRegister(line, settings, registerAddress, value);
    // An echo missing or different leaves the write unconfirmed: the read-back
    // says what the register holds, and the write's outcome stays.
    const bool unconfirmed =
        result.outcome.status == ExitStatus::NoAnswer || result.outcome.status == ExitStatus::OnlyDamaged;
    if (result.outcome.status != ExitStatus::Done && !unconfirmed) return result;
    ExchangeSettings readBack = settings;
    if (registerAddress == kSlaveAddressRegister) readBack.slaveAddress = value;
    ExchangeOutcome read = ReadRegisters(line, readBack);
    if (read.status == ExitStatus::Done) result.after = std::move(read.frame);
    if (!unconfirmed) result.outcome = std::move(read);
    return result;
}
