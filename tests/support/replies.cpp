#include "tests/support/replies.h"

#include "link/request_frames.h"

Bytes ReadReply(const Registers& registers, std::uint8_t slaveAddress) {
    Bytes reply{slaveAddress, 0x03, 100};  // address, function, byte count
    for (std::uint16_t value : registers) {
        reply.push_back(static_cast<std::uint8_t>(value >> 8));
        reply.push_back(static_cast<std::uint8_t>(value & 0xFF));
    }
    const auto crc = static_cast<std::uint32_t>(ModbusCrc16(reply));
    reply.push_back(static_cast<std::uint8_t>(crc & 0xFF));  // CRC goes low byte first
    reply.push_back(static_cast<std::uint8_t>(crc >> 8));
    return reply;
}
