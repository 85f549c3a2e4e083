#include "link/request_frames.h"

#include <array>

namespace {

// Read holding registers 0000H-0031H from slave 1: the checksum bytes are
// recomputed on every build, so only their position matters.
constexpr std::array<std::uint8_t, 8> kReadRequest{0x01, 0x03, 0x00, 0x00, 0x00, 0x32, 0xC4, 0x1F};
constexpr std::array<std::uint8_t, 8> kWriteRequest{0x01, 0x06, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00};

// The checksum's effect of each byte value, eight shifts each, worked out
// once: a reply's 105 bytes are checked a byte at a time instead of a bit.
constexpr std::array<std::uint16_t, 256> kCrcTable = [] {
    std::array<std::uint16_t, 256> table{};
    for (std::uint32_t value = 0; value < 256; ++value) {
        std::uint32_t crc = value;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1U) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1;
        table[value] = static_cast<std::uint16_t>(crc);
    }
    return table;
}();

// Over the six bytes before it.
void PutChecksum(Bytes& frame) {
    const auto crc = static_cast<std::uint32_t>(ModbusCrc16(std::span(frame).first(6)));
    // Modbus RTU sends the checksum low byte first, unlike every other field.
    frame[6] = static_cast<std::uint8_t>(crc % 256);
    frame[7] = static_cast<std::uint8_t>(crc / 256);
}

}  // namespace

std::int32_t ModbusCrc16(std::span<const std::uint8_t> data) {
    if (data.empty()) return -1;
    std::uint32_t crc = 0xFFFF;
    for (std::uint8_t byte : data) crc = (crc >> 8) ^ kCrcTable[(crc ^ byte) & 0xFF];
    return static_cast<std::int32_t>(crc);
}

Bytes BuildReadRequest(int slaveAddress) {
    Bytes frame(kReadRequest.begin(), kReadRequest.end());
    frame[0] = static_cast<std::uint8_t>(slaveAddress);
    PutChecksum(frame);
    return frame;
}

Bytes BuildWriteRequest(int slaveAddress, int registerAddress, int value) {
    Bytes frame(kWriteRequest.begin(), kWriteRequest.end());
    frame[0] = static_cast<std::uint8_t>(slaveAddress);
    frame[3] = static_cast<std::uint8_t>(registerAddress);
    frame[4] = static_cast<std::uint8_t>(value / 256);  // register value, high byte first
    frame[5] = static_cast<std::uint8_t>(value % 256);
    PutChecksum(frame);
    return frame;
}

bool ChecksumHolds(std::span<const std::uint8_t> frame) {
    const size_t n = frame.size();
    if (n < 4) return false;
    const auto crc = static_cast<std::uint32_t>(ModbusCrc16(frame.first(n - 2)));
    return frame[n - 2] == (crc & 0xFF) && frame[n - 1] == (crc >> 8);  // sent low byte first
}

bool IsExceptionReply(std::span<const std::uint8_t> frame, std::uint8_t function) {
    return frame.size() == kExceptionReplyLength && frame[1] == ExceptionFunction(function);
}
