/*
 * Checks the Modbus request frames the link builds and the replies it recognises. It covers the
 * CRC-16 over a byte span, fifty-register read requests from address zero, and single-register
 * writes with register and value high byte first and the checksum low byte first. It also checks
 * how a five-byte exception reply is told apart, and how the response timeout follows from the
 * baud rate.
 */
#include "link/request_frames.h"
#include "link/response_timeout.h"

#include <gtest/gtest.h>

#include <string_view>

#include "tests/support/frames.h"

namespace {

// Copies each character as one byte, so the checksum runs over the text's own bytes.
Bytes Ascii(std::string_view text) { return Bytes(text.begin(), text.end()); }

}  // namespace

TEST(ModbusCrc16, MatchesPublishedCheckValues) {
    EXPECT_EQ(ModbusCrc16(Ascii("123456789")), 0x4B37);
    EXPECT_EQ(ModbusCrc16(Bytes{0x00}), 0x40BF);
    EXPECT_EQ(ModbusCrc16(Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x32}), 0x1FC4);
}

// The result is -1, which compares unequal to 0xFFFF, the value the Modbus CRC register starts
// from.
TEST(ModbusCrc16, EmptyDataIsMinusOneNotTheInitialValue) { EXPECT_EQ(ModbusCrc16(Bytes{}), -1); }

struct ReadCase {
    int slave;
    Bytes frame;
};

TEST(BuildReadRequest, ReadsFiftyRegistersFromAddressZero) {
    const ReadCase cases[] = {
        //  addr  fn    start       count       crc lo crc hi
        {1, kReadRequestAddress1},
        {2, kReadRequestAddress2},
        {50, {0x32, 0x03, 0x00, 0x00, 0x00, 0x32, 0xC1, 0xDC}},
    };
    // The third row shows the layout: slave 50 is 0x32, then function 0x03, start 0x0000, count
    // 0x0032 for fifty registers, then the checksum, low byte first.
    for (const ReadCase& c : cases) EXPECT_EQ(BuildReadRequest(c.slave), c.frame) << "slave " << c.slave;
}

struct WriteCase {
    int slave, reg, value;
    Bytes frame;
};

TEST(BuildWriteRequest, PutsRegisterAndValueHighByteFirst) {
    const WriteCase cases[] = {
        //               addr  fn    reg hi reg lo val hi val lo crc lo crc hi
        {1, 4, 100, kWrite100ToRegister4},
        {1, 0, 2, {0x01, 0x06, 0x00, 0x00, 0x00, 0x02, 0x08, 0x0B}},
        {1, 49, 65535, {0x01, 0x06, 0x00, 0x31, 0xFF, 0xFF, 0xD9, 0xB5}},
    };
    for (const WriteCase& c : cases) {
        EXPECT_EQ(BuildWriteRequest(c.slave, c.reg, c.value), c.frame) << "register " << c.reg << " value " << c.value;
    }
}

TEST(BuildWriteRequest, ValueBytesAndChecksumFollowTheFrame) {
    const Bytes zero = BuildWriteRequest(7, 12, 0);
    EXPECT_EQ(zero[4], 0x00);
    EXPECT_EQ(zero[5], 0x00);
    const Bytes frame = BuildWriteRequest(7, 12, 256);
    EXPECT_EQ(frame[0], 7);
    EXPECT_EQ(frame[4], 0x01);
    EXPECT_EQ(frame[5], 0x00);
    // The checksum covers the first six bytes, address through value. Its low byte is stored in
    // frame[6] and its high byte in frame[7]; the value 256 shows the value order as 0x01 then
    // 0x00.
    const auto crc = ModbusCrc16(std::span(frame).first(6));
    EXPECT_EQ(frame[6], crc & 0xFF);
    EXPECT_EQ(frame[7], crc >> 8);
}

struct ExceptionCase {
    const char* name;
    Bytes frame;
    std::uint8_t function;
    bool refusal;
};

TEST(IsExceptionReply, IsFiveBytesWithTheRequestsFunctionAndTheTopBit) {
    const ExceptionCase cases[] = {
        {"read refused", WithChecksum({0x01, 0x83, 0x02}), 0x03, true},
        {"write refused", WithChecksum({0x01, 0x86, 0x03}), 0x06, true},
        {"another function's refusal", WithChecksum({0x01, 0x86, 0x02}), 0x03, false},
        {"the plain function code", WithChecksum({0x01, 0x03, 0x02}), 0x03, false},
        {"one byte too many", WithChecksum({0x01, 0x83, 0x02, 0x00}), 0x03, false},
        {"one byte too few", {0x01, 0x83, 0x02, 0x00}, 0x03, false},
    };
    // The refusal code is the request's function with 0x80 set, 0x83 for a read and 0x86 for a
    // write. Another function's refusal, the plain code, or a frame one byte too long or too short
    // is not a refusal.
    for (const ExceptionCase& c : cases) EXPECT_EQ(IsExceptionReply(c.frame, c.function), c.refusal) << c.name;
}

TEST(ResponseTimeout, IsASecondPlusTheWireTimeOfRequestAndReply) {
    const std::pair<int, int> cases[] = {{9600, 1118}, {115200, 1010}, {2400, 1471}, {19200, 1059}};
    // The wait is a fixed 1000 ms plus the wire time of request and reply at that rate, so the
    // extra shrinks as the rate grows: 118 ms at 9600 but 10 ms at 115200.
    for (const auto& [baud, ms] : cases) EXPECT_EQ(ResponseTimeoutMs(baud), ms) << baud << " bit/s";
}
