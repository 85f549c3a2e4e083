#include "control/meter_exchange.h"

#include "interfaces/serial_line.h"
#include "link/messages.h"
#include "link/number_texts.h"
#include "link/request_frames.h"
#include "link/response_timeout.h"
#include "registers/reply_decoding.h"

namespace {

constexpr std::uint8_t kExceptionBit = 0x80;
constexpr size_t kExceptionLength = 5;  // address, function | 0x80, code, checksum
constexpr size_t kEchoLength = 8;       // a write is answered with the request itself
// A network line's answer crosses a serial server and the network: its time
// has nothing to do with a baud rate.
constexpr int kNetworkTimeoutMs = 1000;

enum class TryResult { Good, Damaged, Exception };

// Collects one frame: an exception reply once its function byte shows it,
// otherwise `length` bytes. Nothing at all by the deadline is no frame.
std::optional<Bytes> ReceiveFrame(SerialLine& line, size_t length, int timeoutMs, const ExchangeSettings& settings,
                                  bool& lost) {
    Bytes frame;
    const long long deadline = line.NowMs() + timeoutMs;
    for (;;) {
        const bool isException = frame.size() >= 2 && (frame[1] & kExceptionBit) != 0;
        const size_t wanted = isException ? kExceptionLength : length;
        if (frame.size() >= wanted) {
            frame.resize(wanted);  // stray bytes after it belong to no request
            return frame;
        }
        const long long left = deadline - line.NowMs();
        if (left <= 0) break;
        // Once the answer has begun, the rest of it takes its time on the wire:
        // resting that long saves waking for every few bytes. Until the function
        // code has come, the answer may be a 5-byte exception.
        if (!frame.empty() && settings.pace == LinePace::Serial) {
            const size_t certain = frame.size() >= 2 ? wanted : kExceptionLength;
            const long long restMs = std::min<long long>(WireMs(certain - frame.size(), settings.baudRate), left);
            if (restMs > 0) line.Rest(static_cast<int>(restMs));
        }
        if (!line.Receive(frame, static_cast<int>(deadline - line.NowMs()))) {
            lost = true;
            break;
        }
    }
    if (frame.empty()) return std::nullopt;
    return frame;  // cut short: the caller finds it incomplete
}

bool ChecksumMatches(const Bytes& frame) {
    const size_t n = frame.size();
    return n >= 4 && ModbusCrc16(std::span(frame).first(n - 2)) == frame[n - 2] + 256 * frame[n - 1];
}

TryResult JudgeRead(const Bytes& frame, int slaveAddress) {
    if (frame.size() != static_cast<size_t>(kReplyLength) && frame.size() != kExceptionLength) {
        return TryResult::Damaged;
    }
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
    if (!ChecksumMatches(frame) || frame[0] != request[0]) return TryResult::Damaged;
    if (frame.size() == kExceptionLength && frame[1] == (request[1] | kExceptionBit)) return TryResult::Exception;
    return frame == request ? TryResult::Good : TryResult::Damaged;
}

// Sends the request and judges each answer, until one is good or refused or
// the tries are used up.
// A refused read is tried again (the meter may have been busy); a refused
// write is final, since trying it again would be refused the same way.
template <typename Judge>
ExchangeOutcome Exchange(SerialLine& line, const ExchangeSettings& settings, const Bytes& request, size_t length,
                         bool retryRefusal, Judge judge) {
    ExchangeOutcome outcome;
    const int timeoutMs = settings.pace == LinePace::Network ? kNetworkTimeoutMs : ResponseTimeoutMs(settings.baudRate);
    for (int attempt = 0; attempt <= settings.retries; ++attempt) {
        line.Discard();  // late bytes of an earlier try would be taken for this answer
        bool lost = false;
        std::optional<Bytes> frame;
        if (line.Send(request))
            frame = ReceiveFrame(line, length, timeoutMs, settings, lost);
        else
            lost = true;
        if (lost) {
            outcome.status = ExitStatus::PortNotOpen;
            outcome.problem = Say(Message::DeviceWentAway);
            return outcome;
        }
        if (!frame) {
            ++outcome.counts.unanswered;
            continue;
        }
        switch (judge(*frame)) {
            case TryResult::Good:
                outcome.status = ExitStatus::Done;
                outcome.frame = std::move(*frame);
                return outcome;
            case TryResult::Exception:
                ++outcome.counts.refused;
                outcome.exceptionCode = (*frame)[2];
                outcome.frame = std::move(*frame);
                if (!retryRefusal) attempt = settings.retries;
                break;
            case TryResult::Damaged:
                ++outcome.counts.damaged;
                // A write that was answered at all may have been done: it is not sent again.
                if (!retryRefusal) attempt = settings.retries;
                break;
        }
    }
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
            Say(Message::OnlyDamaged, {{"tries", tries}, {"damaged", DecimalText(outcome.counts.damaged)}});
    }
    return outcome;
}

}  // namespace

ExchangeOutcome ReadRegisters(SerialLine& line, const ExchangeSettings& settings) {
    LinkState link;
    BuildReadRequest(link, settings.slaveAddress);
    return Exchange(line, settings, *link.requestFrame, static_cast<size_t>(kReplyLength), true,
                    [&](const Bytes& frame) { return JudgeRead(frame, settings.slaveAddress); });
}

ExchangeOutcome WriteRegister(SerialLine& line, const ExchangeSettings& settings, int registerAddress, int value) {
    LinkState link;
    BuildWriteRequest(link, settings.slaveAddress, registerAddress, value);
    const Bytes request = *link.requestFrame;
    return Exchange(line, settings, request, kEchoLength, false,
                    [&](const Bytes& frame) { return JudgeWrite(frame, request); });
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

std::string ExceptionMeaning(int code) {
    switch (code) {
        case 1:
            return Say(Message::ExceptionIllegalFunction);
        case 2:
            return Say(Message::ExceptionIllegalAddress);
        case 3:
            return Say(Message::ExceptionIllegalValue);
        case 4:
            return Say(Message::ExceptionDeviceFailure);
        case 5:
            return Say(Message::ExceptionAcknowledge);
        case 6:
            return Say(Message::ExceptionBusy);
        default:
            return Say(Message::ExceptionUnnamed);
    }
}
