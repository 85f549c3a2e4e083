#pragma once
// The two Modbus RTU requests the program sends, and their checksum.
#include <cstddef>
#include <cstdint>
#include <span>

#include "link/line_types.h"

// The reply to the read request: 3 header bytes, 50 registers, 2 checksum bytes.
inline constexpr int kReplyLength = 105;

// A refusal: address, function | 0x80, exception code, 2 checksum bytes.
inline constexpr std::size_t kExceptionReplyLength = 5;
// A refusal's function byte is the request's with its top bit set.
constexpr bool MarksException(std::uint8_t functionByte) { return (functionByte & 0x80) != 0; }
constexpr std::uint8_t ExceptionFunction(std::uint8_t function) { return function | 0x80; }
// A frame shaped as the refusal of a request of this function; the checksum is not looked at.
bool IsExceptionReply(std::span<const std::uint8_t> frame, std::uint8_t function);

// CRC-16/MODBUS of all bytes; -1 for no bytes.
std::int32_t ModbusCrc16(std::span<const std::uint8_t> data);
// A frame of at least 4 bytes whose last two are the checksum of the rest, low byte first.
bool ChecksumHolds(std::span<const std::uint8_t> frame);
// Read holding registers 0000H-0031H (function 3).
Bytes BuildReadRequest(int slaveAddress);
// Write single register (function 6); value 0-65535.
Bytes BuildWriteRequest(int slaveAddress, int registerAddress, int value);
