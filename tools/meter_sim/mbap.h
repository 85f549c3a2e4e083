#pragma once

#include <cstdint>
#include <vector>

// Modbus TCP framing: the MBAP header (transaction identifier, protocol 0,
// length of what follows, unit identifier) before the PDU, and no checksum.
// The meter answers in RTU frames, so requests are turned into them and
// replies back.
inline constexpr std::size_t kMbapHeaderLength = 7;

enum class MbapTake { incomplete, request, garbage };

struct MbapRequest {
    std::uint16_t transaction = 0;
    std::vector<std::uint8_t> rtu;  // unit identifier, PDU, CRC
};

// Takes one request from the front of bytes. Garbage (a protocol other than
// 0, or a length no Modbus frame has) empties bytes, since the stream's
// frame boundaries are lost with it.
MbapTake take_mbap_request(std::vector<std::uint8_t>& bytes, MbapRequest& request);

// The Modbus TCP frame of an RTU reply (its CRC dropped).
std::vector<std::uint8_t> mbap_reply(std::uint16_t transaction, const std::vector<std::uint8_t>& rtu_reply);
