#include "rtu_frame.h"

namespace {

std::uint16_t crc_of(std::span<const std::uint8_t> bytes) {
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t b : bytes) {
        crc ^= b;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

// The length of the request that begins the bytes; 0 while it cannot be
// told yet or for a function this meter has no length for.
std::size_t request_length(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 2) return 0;
    const std::uint8_t function = bytes[1];
    // Reads (1-4) and single writes (5, 6): address, function, two 2-byte fields, CRC.
    if (function >= 1 && function <= 6) return 8;
    // Multiple writes (15, 16): address, function, start, count, byte count, the bytes, CRC.
    if (function == 15 || function == 16) return bytes.size() < 7 ? 0 : 9 + std::size_t{bytes[6]};
    return 0;
}

}  // namespace

void renew_crc(std::vector<std::uint8_t>& frame) {
    const std::uint16_t crc = crc_of(std::span(frame).first(frame.size() - 2));
    frame[frame.size() - 2] = static_cast<std::uint8_t>(crc & 0xFF);
    frame[frame.size() - 1] = static_cast<std::uint8_t>(crc >> 8);
}

bool is_one_whole_request(std::span<const std::uint8_t> bytes) {
    const std::size_t length = request_length(bytes);
    if (length == 0 || bytes.size() != length) return false;
    const std::uint16_t crc = crc_of(bytes.first(length - 2));
    // Low byte first on the wire.
    return bytes[length - 2] == (crc & 0xFF) && bytes[length - 1] == (crc >> 8);
}
