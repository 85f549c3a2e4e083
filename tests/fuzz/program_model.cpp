#include "tests/fuzz/program_model.h"

#include <algorithm>

namespace {

constexpr size_t kReplyLength = 105;  // address, function, count, 50 registers, checksum

void AppendCrc(std::vector<std::uint8_t>& frame) {
    const std::uint16_t crc = IndependentCrc(frame.data(), frame.size());
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));  // low byte first on the wire
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
}

bool WellFormed(const std::vector<std::uint8_t>& reply) {
    return reply[1] == 3 && reply[2] == 100 && IndependentCrc(reply.data(), 103) == (reply[103] | reply[104] << 8);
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

bool ByteArrives(ProgramModel& model, std::uint8_t byte) {
    // Any byte answers a write or a command; a read's answer ends with its frame.
    if (!(model.responsePending && model.awaitedAddress && !model.receivePaused)) model.responsePending = false;
    if (model.receivePaused) return false;
    std::vector<std::uint8_t>& reply = model.collected;
    reply.push_back(byte);
    if (reply.size() < kReplyLength) return false;
    model.responsePending = false;
    if (WellFormed(reply) && model.awaitedAddress == reply[0]) {
        Registers registers{};
        for (size_t a = 0; a < registers.size(); ++a) {
            registers[a] = static_cast<std::uint16_t>(reply[3 + 2 * a] << 8 | reply[4 + 2 * a]);
        }
        model.rows = IndependentRows(registers);
        model.tableShown = true;
        model.awaitedAddress.reset();
        model.pendingWrite.reset();  // it would write the new reading, not what was typed
    } else {
        model.ignoredReplies += 1;
    }
    reply.clear();
    return true;
}

bool ReplyArriving(const ProgramModel& model) {
    return model.responsePending && model.awaitedAddress && !model.collected.empty() && !model.receivePaused;
}

void ReadRequested(ProgramModel& model, bool lampGreen) {
    if (ReplyArriving(model)) return;
    if (!model.collected.empty() && !model.receivePaused) model.ignoredReplies += 1;
    model.collected.clear();
    model.receivePaused = false;
    if (!lampGreen) return;
    std::vector<std::uint8_t> request{static_cast<std::uint8_t>(model.slaveAddress), 3, 0, 0, 0, 50};
    AppendCrc(request);
    model.sent.push_back(std::move(request));
    model.awaitedAddress = model.slaveAddress;
    model.responsePending = true;
}

void TitleEdited(ProgramModel& model, int row, const std::string& title) {
    model.collected.clear();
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
    // Writing register 0000H moves the meter, and 设备ID follows it.
    if (write.row == 0) model.slaveAddress = *value;
    return true;
}
