#include "tests/fuzz/program_model.h"

#include <algorithm>

namespace {

constexpr size_t kReplyLength = 105;  // address, function, count, 50 registers, checksum

void AppendCrc(std::vector<std::uint8_t>& frame) {
    const std::uint16_t crc = IndependentCrc(frame.data(), frame.size());
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));  // low byte first on the wire
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
}

// The value a typed title writes, clamped, or none when it writes nothing.
std::optional<int> ValueToWrite(const PendingWrite& write) {
    const std::string& title = write.title;
    if (title == write.titleBefore) return std::nullopt;
    const bool negative = !title.empty() && title[0] == '-';
    std::string digits = title.substr(negative ? 1 : 0);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    const int maximum = IndependentMaximum(write.row);
    const int minimum = write.row == 0 ? 1 : 0;  // 0 is no slave address
    int value = 0;
    if (!negative) value = digits.size() > 5 ? maximum : std::min(std::stoi("0" + digits), maximum);
    return std::max(value, minimum);
}

}  // namespace

std::uint16_t IndependentCrc(const std::uint8_t* data, size_t length) {
    std::uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < length; ++i) {
        crc = static_cast<std::uint16_t>(crc ^ data[i]);
        for (int k = 0; k < 8; ++k) {
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
        }
    }
    return crc;
}

namespace {

bool Collecting(const ProgramModel& model) { return !model.receivePaused || model.awaiting == Awaiting::WriteEcho; }

std::size_t AnswerLength(const ProgramModel& model) { return model.awaiting == Awaiting::WriteEcho ? 8 : kReplyLength; }

bool ChecksumRight(const std::uint8_t* frame, size_t length) {
    return IndependentCrc(frame, length - 2) == (frame[length - 2] | frame[length - 1] << 8);
}

// The frame that the newest byte completes, if any: the answer's length
// with its function (a read's with 100 bytes), or five bytes with the
// function's exception bit, its checksum right.
std::optional<std::vector<std::uint8_t>> FrameEndingNow(const ProgramModel& model) {
    const std::vector<std::uint8_t>& got = model.collected;
    const std::uint8_t function = model.awaiting == Awaiting::WriteEcho ? 6 : 3;
    const size_t length = AnswerLength(model);
    if (got.size() >= length) {
        const std::uint8_t* frame = got.data() + got.size() - length;
        if (frame[1] == function && (function != 3 || frame[2] == 100) && ChecksumRight(frame, length)) {
            return std::vector<std::uint8_t>(frame, frame + length);
        }
    }
    if (got.size() >= 5) {
        const std::uint8_t* frame = got.data() + got.size() - 5;
        if (frame[1] == (function | 0x80) && ChecksumRight(frame, 5))
            return std::vector<std::uint8_t>(frame, frame + 5);
    }
    return std::nullopt;
}

// What a frame that ended the wait does: a write's echo nothing; a read's
// answer from the address asked is shown; anything else is ignored.
void FrameEnded(ProgramModel& model, const std::optional<std::vector<std::uint8_t>>& frame) {
    const bool echo = model.awaiting == Awaiting::WriteEcho;
    model.awaiting = Awaiting::Nothing;
    model.collected.clear();
    model.responsePending = false;
    if (echo) return;
    if (!frame || frame->size() != kReplyLength || model.awaitedAddress != (*frame)[0]) {
        model.ignoredReplies += 1;
        return;
    }
    Registers registers{};
    for (size_t a = 0; a < registers.size(); ++a) {
        registers[a] = static_cast<std::uint16_t>((*frame)[3 + 2 * a] << 8 | (*frame)[4 + 2 * a]);
    }
    model.rows = IndependentRows(registers);
    model.tableShown = true;
    model.awaitedAddress.reset();
    model.pendingWrite.reset();  // it would write the new reading, not what was typed
}

// Does an answer's worth of gathered bytes hold the start of a frame of the
// awaited address and function that is still to end?
bool FrameBegun(const ProgramModel& model) {
    const std::vector<std::uint8_t>& got = model.collected;
    const std::uint8_t function = model.awaiting == Awaiting::WriteEcho ? 6 : 3;
    const size_t length = AnswerLength(model);
    for (size_t k = got.size() + 1 - length; k < got.size(); ++k) {
        const bool addressed = model.awaiting == Awaiting::Nothing || got[k] == model.sent.back()[0];
        if (!addressed) continue;
        if (k + 1 == got.size()) return true;
        if (got[k + 1] == (function | 0x80)) {
            if (k + 5 > got.size()) return true;
            continue;
        }
        if (got[k + 1] == function && (function != 3 || k + 2 == got.size() || got[k + 2] == 100)) return true;
    }
    return false;
}

}  // namespace

bool ByteArrives(ProgramModel& model, std::uint8_t byte) {
    // A text command is answered by any byte; an awaited frame only by its end.
    if (!(model.awaiting != Awaiting::Nothing && Collecting(model))) model.responsePending = false;
    if (!Collecting(model)) return false;
    model.collected.push_back(byte);
    const std::optional<std::vector<std::uint8_t>> frame = FrameEndingNow(model);
    if (!frame) return false;
    FrameEnded(model, frame);
    return true;
}

bool ReplyArriving(const ProgramModel& model) {
    return Collecting(model) && model.awaiting != Awaiting::Nothing && model.responsePending &&
           !model.collected.empty();
}

bool ReadRequested(ProgramModel& model, bool lampGreen) {
    // The pause before it ends an answer's length of bytes with no frame among them.
    if (Collecting(model) && model.collected.size() >= AnswerLength(model) && !FrameBegun(model)) {
        FrameEnded(model, std::nullopt);
    }
    if (ReplyArriving(model)) return false;
    if (!model.collected.empty() && Collecting(model)) model.ignoredReplies += 1;
    model.collected.clear();
    model.awaiting = Awaiting::Nothing;
    model.receivePaused = false;
    if (!lampGreen) return true;
    std::vector<std::uint8_t> request{static_cast<std::uint8_t>(model.slaveAddress), 3, 0, 0, 0, 50};
    AppendCrc(request);
    model.sent.push_back(std::move(request));
    model.awaitedAddress = model.slaveAddress;
    model.awaiting = Awaiting::ReadReply;
    model.responsePending = true;
    return true;
}

void TitleEdited(ProgramModel& model, int row, const std::string& title) {
    model.collected.clear();
    model.awaiting = Awaiting::Nothing;
    model.receivePaused = true;
    IndependentRow& shown = model.rows[static_cast<size_t>(row)];
    model.pendingWrite = PendingWrite{row, title, shown[0]};
    shown[0] = title;
}

bool WriteApplied(ProgramModel& model) {
    if (!model.pendingWrite) return false;
    const PendingWrite write = *model.pendingWrite;
    model.pendingWrite.reset();
    const std::optional<int> value = ValueToWrite(write);
    if (!value) return false;
    std::vector<std::uint8_t> request{static_cast<std::uint8_t>(model.slaveAddress),
                                      6,
                                      0,
                                      static_cast<std::uint8_t>(write.row),
                                      static_cast<std::uint8_t>(*value >> 8),
                                      static_cast<std::uint8_t>(*value & 0xFF)};
    AppendCrc(request);
    model.sent.push_back(std::move(request));
    model.responsePending = true;
    model.awaiting = Awaiting::WriteEcho;
    model.collected.clear();
    // Writing register 0000H moves the meter, and 设备ID follows it.
    if (write.row == 0) model.slaveAddress = *value;
    return true;
}
