/*
 * Builds the meter's read reply from register values and supplies one full register set for tests.
 */
#include "tests/support/replies.h"

#include "link/request_frames.h"

Bytes ReadReply(const Registers& registers, std::uint8_t slaveAddress) {
    // The 100 bytes cover 50 registers of two bytes each; with the 3-byte head and 2-byte CRC the
    // frame is 105 bytes.
    Bytes reply{slaveAddress, 0x03, 100};  // address, function, byte count
    for (std::uint16_t value : registers) {
        reply.push_back(static_cast<std::uint8_t>(value >> 8));
        reply.push_back(static_cast<std::uint8_t>(value & 0xFF));
    }
    // The CRC covers the 103 bytes before it.
    const auto crc = static_cast<std::uint32_t>(ModbusCrc16(reply));
    reply.push_back(static_cast<std::uint8_t>(crc & 0xFF));  // CRC goes low byte first
    reply.push_back(static_cast<std::uint8_t>(crc >> 8));
    return reply;
}

Registers PackInUse() {
    // Registers not set below stay zero.
    Registers r{};
    r[0x00] = 1;
    r[0x02] = 0x1202;  // voltage 2 places, tyre 1 place; current 2 places, discharging
    r[0x03] = 5123;
    r[0x04] = 1520;
    r[0x05] = 253;
    r[0x06] = 248;
    r[0x07] = 873;
    r[0x08] = 1260;
    r[0x09] = 1000;
    r[0x0A] = 546;
    r[0x0B] = 8730;
    r[0x0C] = 580;
    r[0x0D] = 420;
    r[0x0E] = 500;
    r[0x10] = 600;
    r[0x11] = 100;
    r[0x12] = 600;
    r[0x14] = 30;
    r[0x15] = 125;
    r[0x16] = 50;
    r[0x17] = 31245;
    r[0x18] = 1000;
    r[0x19] = 100;
    r[0x1A] = 120;
    r[0x1B] = 2;
    r[0x1E] = 2000;
    r[0x1F] = 253;
    r[0x20] = 1234;
    r[0x21] = 30211;
    r[0x22] = 96;
    // Packs two bytes as high * 256 + low, here 192 and 168, the same way as 0024H, 0026H and
    // 0027H.
    r[0x23] = 192 * 256 + 168;
    r[0x24] = 1 * 256 + 100;
    r[0x25] = 502;
    r[0x26] = 24 * 256 + 5;
    r[0x27] = 15 * 256 + 3;
    r[0x28] = 1234;
    r[0x2C] = 95;
    r[0x2F] = 2024;
    r[0x30] = 512;
    r[0x31] = 100;
    return r;
}
