#pragma once
// The two Modbus RTU requests the program sends, and their checksum.
#include <cstdint>
#include <span>

#include "link/line_types.h"

// The reply to the read request: 3 header bytes, 50 registers, 2 checksum bytes.
inline constexpr int kReplyLength = 105;

// CRC-16/MODBUS of all bytes; -1 for no bytes.
std::int32_t ModbusCrc16(std::span<const std::uint8_t> data);
// A frame of at least 4 bytes whose last two are the checksum of the rest, low byte first.
bool ChecksumHolds(std::span<const std::uint8_t> frame);
// Read holding registers 0000H-0031H (function 3).
Bytes BuildReadRequest(int slaveAddress);
// Write single register (function 6); value 0-65535.
Bytes BuildWriteRequest(int slaveAddress, int registerAddress, int value);
