#pragma once
// Modbus TCP as an RTU line: a request frame (address, PDU, CRC) goes out
// with an MBAP header instead of its checksum (transaction identifier,
// protocol 0, length, unit identifier = the meter's address), and a reply
// comes back as the RTU frame the meter would have sent, with its CRC, so
// that one exchange serves both.
#include <cstdint>

#include "link/line_types.h"

// The Modbus TCP frame of an RTU request; empty for a frame too short to
// hold an address, a function code and a checksum.
Bytes MbapRequestOf(const Bytes& rtuRequest, std::uint16_t transaction);

// Takes every whole frame from the front of `received` and appends, in RTU
// form, those that answer `transaction` to `into`; a reply to another
// transaction is no answer and is dropped. Bytes that cannot start a frame
// (a protocol other than 0, a length no frame has) are appended as they are,
// with all after them, since the stream's frame boundaries are lost: the
// exchange judges them as the damaged bytes they are, and a peer that sends
// nothing but noise is seen for what it is.
void TakeRtuReplies(Bytes& received, std::uint16_t transaction, Bytes& into);
