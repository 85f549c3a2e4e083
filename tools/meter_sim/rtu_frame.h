#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Writes the CRC-16/MODBUS of the frame without its last two bytes into
// them, low byte first as on the wire.
void renew_crc(std::vector<std::uint8_t>& frame);

// Whether the bytes are exactly one RTU request whose length follows from
// its function code (read coils and registers, write one or several) and
// whose checksum holds. A slave that knows this needs no frame gap to tell
// where the request ends.
bool is_one_whole_request(std::span<const std::uint8_t> bytes);
