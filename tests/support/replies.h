#pragma once
// Meter replies written the way the meter sends them, for tests.
#include <array>
#include <cstdint>

#include "link/line_types.h"

using Registers = std::array<std::uint16_t, 50>;

// The 105-byte answer to the read request: address, 03, 100, the registers
// high byte first, CRC-16/MODBUS low byte first.
Bytes ReadReply(const Registers& registers, std::uint8_t slaveAddress = 1);

// Plausible contents for every register: a 48 V battery pack in use,
// discharging, read by a meter at slave address 1.
Registers PackInUse();
