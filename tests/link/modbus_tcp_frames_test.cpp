/*
 * Checks the Modbus TCP conversions. MbapRequestOf swaps an RTU request's two checksum bytes for a
 * seven-byte header carrying the transaction. TakeRtuReplies takes whole frames out of the
 * received bytes and appends only transaction 7's answer to `into`, in RTU form with its checksum.
 * It drops other transactions, hands bytes that are not Modbus TCP on unchanged, and keeps partial
 * frames for later.
 */
#include "link/modbus_tcp_frames.h"

#include <gtest/gtest.h>

#include "link/request_frames.h"

namespace {

Bytes WithCrc(Bytes frame) {
    const auto crc = static_cast<unsigned>(ModbusCrc16(frame));
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    return frame;
}

// A reply of unit 3 holding one register, 0x04D2, in Modbus TCP form.
Bytes MbapReply(std::uint16_t transaction) {
    // The header is the transaction (high byte first), protocol 0, then a length of 5 that counts
    // the unit and the four bytes after it.
    return {static_cast<std::uint8_t>(transaction >> 8),
            static_cast<std::uint8_t>(transaction),
            0,
            0,
            0,
            5,
            3,
            3,
            2,
            0x04,
            0xD2};
}

const Bytes kRtuReply = WithCrc({3, 3, 2, 0x04, 0xD2});

TEST(ModbusTcpFrames, RequestTradesItsChecksumForTheHeader) {
    const Bytes rtu = WithCrc({3, 0x03, 0x00, 0x00, 0x00, 0x32});
    // 0x1234 becomes the first two bytes, and the length of 6 covers the unit and the five bytes
    // after it.
    EXPECT_EQ(MbapRequestOf(rtu, 0x1234), (Bytes{0x12, 0x34, 0, 0, 0, 6, 3, 0x03, 0x00, 0x00, 0x00, 0x32}));
    EXPECT_EQ(MbapRequestOf({3, 3, 0}, 1), Bytes{});
}

TEST(ModbusTcpFrames, OnlyTheAskedTransactionIsAnAnswer) {
    struct Case {
        const char* name;
        Bytes received;
        Bytes answer;  // appended to `into`
        Bytes left;    // still in `received`
    };
    Bytes split = MbapReply(7);
    // Cutting after eight bytes keeps the seven-byte header and the function, so the frame's
    // length still asks for more.
    const Bytes tail(split.begin() + 8, split.end());
    split.resize(8);
    Bytes twoFrames = MbapReply(6);
    const Bytes seventh = MbapReply(7);
    twoFrames.insert(twoFrames.end(), seventh.begin(), seventh.end());
    const Case cases[] = {
        {"the answer", MbapReply(7), kRtuReply, {}},
        {"another transaction", MbapReply(8), {}, {}},
        {"a late reply, then the answer", twoFrames, kRtuReply, {}},
        {"half a frame waits", split, {}, split},
        {"not Modbus TCP (protocol 1): handed on as noise",
         {0, 7, 0, 1, 0, 5, 3, 3, 2, 4, 0xD2},
         {0, 7, 0, 1, 0, 5, 3, 3, 2, 4, 0xD2},
         {}},
        {"a length no frame has, after a whole answer: the answer, then the noise",
         [] {
             Bytes b = MbapReply(7);
             // A length field of 0x1000 that no frame has; these seven bytes come out after the
             // answer as they arrived.
             b.insert(b.end(), {0, 7, 0, 0, 0x10, 0, 3});
             return b;
         }(),
         [] {
             Bytes b = kRtuReply;
             b.insert(b.end(), {0, 7, 0, 0, 0x10, 0, 3});
             return b;
         }(),
         {}},
        {"three stray bytes wait for more", {0x00, 0xFF, 0x55}, {}, {0x00, 0xFF, 0x55}},
    };
    for (const Case& c : cases) {
        Bytes received = c.received;
        // Starting with 0xAA shows that answers are appended after earlier output rather than
        // replacing it.
        Bytes into{0xAA};  // bytes handed out before stay in front
        TakeRtuReplies(received, 7, into);
        Bytes expected{0xAA};
        expected.insert(expected.end(), c.answer.begin(), c.answer.end());
        EXPECT_EQ(into, expected) << c.name;
        EXPECT_EQ(received, c.left) << c.name;
    }
    // The rest of a split frame completes it.
    Bytes received = split;
    // Adding the missing tail to the kept half lets the next call find the whole answer.
    received.insert(received.end(), tail.begin(), tail.end());
    Bytes into;
    TakeRtuReplies(received, 7, into);
    EXPECT_EQ(into, kRtuReply);
}

}  // namespace
