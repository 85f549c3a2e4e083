/*
 * Turns Modbus TCP requests into RTU frames for the meter, and RTU replies back into Modbus TCP
 * frames. take_mbap_request checks the header, cuts one request off the stream and adds a CRC.
 * mbap_reply drops the CRC again and puts a header in front.
 */
#include "mbap.h"

#include "rtu_frame.h"

namespace {

// A PDU holds at most 253 bytes, plus the unit identifier.
constexpr unsigned kMaxLength = 254;

// Big-endian 16-bit field at bytes at and at + 1.
unsigned field(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return (unsigned{bytes[at]} << 8) | bytes[at + 1];
}

}  // namespace

MbapTake take_mbap_request(std::vector<std::uint8_t>& bytes, MbapRequest& request) {
    if (bytes.size() < kMbapHeaderLength) return MbapTake::incomplete;
    const unsigned length = field(bytes, 4);
    // The length covers the unit identifier and the PDU, so below 2 there is no function code.
    if (field(bytes, 2) != 0 || length < 2 || length > kMaxLength) {
        bytes.clear();
        return MbapTake::garbage;
    }
    // Six header bytes come before what the length counts: a length of 6 takes 12 bytes.
    const std::size_t total = 6 + length;
    if (bytes.size() < total) return MbapTake::incomplete;
    request.transaction = static_cast<std::uint16_t>(field(bytes, 0));
    request.rtu.assign(bytes.begin() + 6, bytes.begin() + static_cast<std::ptrdiff_t>(total));
    // Makes room for the two CRC bytes that renew_crc fills.
    request.rtu.resize(request.rtu.size() + 2);
    renew_crc(request.rtu);
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(total));
    return MbapTake::request;
}

std::vector<std::uint8_t> mbap_reply(std::uint16_t transaction, const std::vector<std::uint8_t>& rtu_reply) {
    // Anything shorter than 4 bytes gives an empty frame, so nothing is sent.
    if (rtu_reply.size() < 4) return {};
    // A 9-byte RTU reply gives a length of 7.
    const std::size_t length = rtu_reply.size() - 2;  // unit identifier and PDU
    std::vector<std::uint8_t> frame{
        static_cast<std::uint8_t>(transaction >> 8), static_cast<std::uint8_t>(transaction & 0xFF), 0, 0,
        static_cast<std::uint8_t>(length >> 8),      static_cast<std::uint8_t>(length & 0xFF)};
    frame.insert(frame.end(), rtu_reply.begin(), rtu_reply.end() - 2);
    return frame;
}
