/*
 * Wraps RTU requests in MBAP headers and turns whole MBAP replies back into RTU frames with a
 * computed CRC; TakeRtuReplies leaves an unfinished frame in the caller's buffer, so it is called
 * again as more bytes arrive.
 */
#include "link/modbus_tcp_frames.h"

#include "link/request_frames.h"

namespace {

constexpr size_t kHeaderLength = 7;   // up to and with the unit identifier
constexpr unsigned kMaxLength = 254;  // unit identifier and a PDU of at most 253 bytes

unsigned FieldAt(const Bytes& bytes, size_t at) { return (unsigned{bytes[at]} << 8) | bytes[at + 1]; }

std::uint8_t High(unsigned n) { return static_cast<std::uint8_t>(n >> 8); }
std::uint8_t Low(unsigned n) { return static_cast<std::uint8_t>(n & 0xFF); }

}  // namespace

Bytes MbapRequestOf(const Bytes& rtuRequest, std::uint16_t transaction) {
    if (rtuRequest.size() < 4) return {};
    // The MBAP length counts the unit identifier and the PDU, which is the RTU frame minus its 2
    // CRC bytes: an 8-byte read request gives 6.
    const auto length = static_cast<unsigned>(rtuRequest.size() - 2);
    Bytes frame{High(transaction), Low(transaction), 0, 0, High(length), Low(length)};
    frame.insert(frame.end(), rtuRequest.begin(), rtuRequest.end() - 2);
    return frame;
}

void TakeRtuReplies(Bytes& received, std::uint16_t transaction, Bytes& into) {
    size_t at = 0;
    while (received.size() - at >= kHeaderLength) {
        const unsigned length = FieldAt(received, at + 4);
        // The protocol must be 0, and the length must hold at least a unit identifier and a
        // function code.
        if (FieldAt(received, at + 2) != 0 || length < 2 || length > kMaxLength) {
            into.insert(into.end(), received.begin() + static_cast<std::ptrdiff_t>(at), received.end());
            received.clear();
            return;
        }
        // The length counts from byte 6 on: a read reply of length 103 spans 109 bytes and yields
        // 103 bytes plus 2 CRC bytes, the 105 of an RTU reply.
        const size_t end = at + 6 + length;
        if (received.size() < end) break;
        if (FieldAt(received, at) == transaction) {
            const size_t start = into.size();
            into.insert(into.end(), received.begin() + static_cast<std::ptrdiff_t>(at + 6),
                        received.begin() + static_cast<std::ptrdiff_t>(end));
            const auto crc = static_cast<unsigned>(ModbusCrc16(std::span(into).subspan(start)));
            into.push_back(Low(crc));
            into.push_back(High(crc));
        }
        at = end;
    }
    received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(at));
}
