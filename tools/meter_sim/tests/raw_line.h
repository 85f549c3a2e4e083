#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// Appends the CRC-16/MODBUS, low byte first.
Bytes with_crc(Bytes body);
bool crc_ok(const Bytes& frame);
Bytes with_bad_crc(Bytes frame);
Bytes cut(Bytes frame, std::size_t length);  // its first `length` bytes

Bytes read_all_request(int slave);  // function 3, 50 registers from 0000H
Bytes write_request(int slave, int reg, int value);

// Opens the meter's line as a host would: raw, no echo. -1 on failure.
int open_raw_line(const std::string& path);
void send_bytes(int fd, const Bytes& bytes);

// Reads until count bytes have come; nullopt if they have not after timeout_ms.
std::optional<Bytes> read_bytes(int fd, std::size_t count, int timeout_ms = 3000);

// What can be read right now, without waiting.
Bytes read_waiting(int fd);

// Sends bytes, then a harmless write of 0 to 0001H of slave 1 as an end
// marker, and returns what arrived before the marker's echo. Because the
// meter answers in order, this waits for "everything the bytes caused"
// without guessing a quiet time. nullopt if the echo does not come.
// With no bytes it collects the answers to what was sent before.
std::optional<Bytes> send_and_collect(int fd, const Bytes& bytes, int timeout_ms = 3000);
