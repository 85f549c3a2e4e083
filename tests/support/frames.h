#pragma once
// Request and reply frames that several tests send or expect, byte by byte.
#include <cstdint>

#include "link/line_types.h"
#include "link/request_frames.h"

// The frame's bytes followed by their checksum, low byte first.
inline Bytes WithChecksum(Bytes frame) {
    const auto crc = static_cast<std::uint32_t>(ModbusCrc16(frame));
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    return frame;
}

// Read the 50 holding registers from 0000H of the meter at address 1.
inline const Bytes kReadRequestAddress1{
    0x01,        // slave address
    0x03,        // function: read holding registers
    0x00, 0x00,  // first register 0000H, high byte first
    0x00, 0x32,  // 50 registers
    0xC4, 0x1F,  // CRC-16/MODBUS, low byte first
};

// The same request to the meter at address 2.
inline const Bytes kReadRequestAddress2{
    0x02,        // slave address
    0x03,        // function: read holding registers
    0x00, 0x00,  // first register 0000H
    0x00, 0x32,  // 50 registers
    0xC4, 0x2C,  // CRC, low byte first
};

// The same request to the meter at address 7.
inline const Bytes kReadRequestAddress7{
    0x07,        // slave address
    0x03,        // function: read holding registers
    0x00, 0x00,  // first register 0000H
    0x00, 0x32,  // 50 registers
    0xC4, 0x79,  // CRC, low byte first
};

// Write 100 to register 0004H of the meter at address 1; the meter echoes it as its answer.
inline const Bytes kWrite100ToRegister4{
    0x01,        // slave address
    0x06,        // function: write single register
    0x00, 0x04,  // register 0004H
    0x00, 0x64,  // value 100
    0xC9, 0xE0,  // CRC, low byte first
};

// The meter at address 1 refuses a read: illegal data address.
inline const Bytes kIllegalAddressException{
    0x01,        // slave address
    0x83,        // function 03 with the exception bit set
    0x02,        // exception code: illegal data address
    0xC0, 0xF1,  // CRC, low byte first
};
