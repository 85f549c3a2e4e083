/*
 * Drives DecodeFrame end to end through a test host. ReadReply builds the bytes of a read reply
 * from a register array, Deliver passes them to t.host, and the decoded rows land in t.window.rows
 * with five text cells per register. Worked rows pin each register's cells for a given raw value
 * and format register. Further tests cover repeated replies, the reply's slave address, a short
 * buffer and a trailing piece after a full reply, whose receive buffer holds each byte as decimal
 * text followed by a comma.
 */
#include "registers/frame_decoding.h"

#include <gtest/gtest.h>

#include "app/control_names.h"
#include "link/number_texts.h"
#include "tests/fakes/test_host.h"
#include "tests/support/replies.h"

namespace {

// One worked row. a is both the register that is set and the row that is read back, and r is the
// raw value put there. b7 and b8 become the high and low byte of register 2, and the four texts
// are the expected cells 0 to 3.
struct Worked {
    int a;
    std::uint16_t r;
    std::uint8_t b7, b8;  // format register 0002H
    const char* title;
    const char* value;  // nullptr: cell not written
    const char* bytes;
    const char* address;
};

// Each row fed through a complete reply with all other registers zero.
const Worked kWorkedRows[] = {
    {0x00, 1, 0, 0, "00001", "00001", "0x00 0x01", "0x0000"},
    {0x01, 65535, 0, 0, "65535", "65535", "0xFF 0xFF", "0x0001"},
    {0x03, 1234, 18, 0, "01234", "12.34V", "0x04 0xD2", "0x0003"},
    {0x03, 1234, 5, 0, "01234", nullptr, "0x04 0xD2", "0x0003"},
    {0x04, 150, 0, 18, "00150", "-1.50A", "0x00 0x96", "0x0004"},
    {0x04, 150, 0, 1, "00150", "15.0A", "0x00 0x96", "0x0004"},
    {0x04, 150, 0, 16, "00150", "-00150A", "0x00 0x96", "0x0004"},
    {0x04, 150, 0, 32, "00150", nullptr, "0x00 0x96", "0x0004"},
    {0x05, 250, 0, 0, "00250", "+25.0℃", "0x00 0xFA", "0x0005"},
    {0x05, 4095, 0, 0, "04095", "+409.5℃", "0x0F 0xFF", "0x0005"},
    {0x05, 4096, 0, 0, "04096", "-0.0℃", "0x10 0x00", "0x0005"},
    {0x05, 4121, 0, 0, "04121", "-2.5℃", "0x10 0x19", "0x0005"},
    {0x06, 4121, 0, 0, "04121", "-2.5℃", "0x10 0x19", "0x0006"},
    {0x0B, 5, 0, 0, "00005", "0.05%", "0x00 0x05", "0x000B"},
    {0x10, 500, 0, 0, "00500", "50.0℃", "0x01 0xF4", "0x0010"},
    {0x14, 125, 0, 0, "00125", "2分5秒", "0x00 0x7D", "0x0014"},
    {0x15, 59, 0, 0, "00059", "0分59秒", "0x00 0x3B", "0x0015"},
    {0x18, 500, 0, 0, "00500", "75mV50.0A", "0x01 0xF4", "0x0018"},
    {0x19, 101, 0, 0, "00101", "+0.01A", "0x00 0x65", "0x0019"},
    {0x19, 100, 0, 0, "00100", "-1.00A", "0x00 0x64", "0x0019"},
    {0x19, 30, 0, 0, "00030", "-0.30A", "0x00 0x1E", "0x0019"},
    {0x1A, 123, 0, 0, "00123", "1A+1.23mV", "0x00 0x7B", "0x001A"},
    {0x1E, 2000, 18, 0, "02000", "200.0", "0x07 0xD0", "0x001E"},
    {0x22, 96, 0, 0, "00096", "0009600", "0x00 0x60", "0x0022"},
    {0x23, 192 * 256 + 168, 0, 0, "49320", "192.168", "0xC0 0xA8", "0x0023"},
    {0x24, 1 * 256 + 100, 0, 0, "00356", ".1.100", "0x01 0x64", "0x0024"},
    {0x25, 8080, 0, 0, "08080", ":8080", "0x1F 0x90", "0x0025"},
    {0x26, 24 * 256 + 5, 0, 0, "06149", "2024年5月", "0x18 0x05", "0x0026"},
    {0x26, 9 * 256 + 7, 0, 0, "02311", "209年7月", "0x09 0x07", "0x0026"},
    {0x27, 15 * 256 + 3, 0, 0, "03843", "15日:3", "0x0F 0x03", "0x0027"},
    {0x2D, 12, 0, 0, "00012", "000120", "0x00 0x0C", "0x002D"},
    {0x30, 1225, 0, 0, "01225", "12.25", "0x04 0xC9", "0x0030"},
    {0x31, 100, 0, 0, "00100", "V1.00", "0x00 0x64", "0x0031"},
};

class WorkedRow : public ::testing::TestWithParam<Worked> {};

}  // namespace

TEST_P(WorkedRow, ShowsTheRegisterDecoded) {
    const Worked& w = GetParam();
    TestHost t;
    Registers registers{};
    // For b7 = 18 and b8 = 0, register 2 becomes 18 × 256 = 4608, which is 0x1200.
    registers[2] = static_cast<std::uint16_t>(w.b7 << 8 | w.b8);
    registers[static_cast<size_t>(w.a)] = w.r;
    Deliver(t.host, ReadReply(registers));

    // Every reply here fills all 50 rows, not only the one whose register was set.
    ASSERT_EQ(t.window.rows.size(), 50u);
    const auto& row = t.window.rows[static_cast<size_t>(w.a)];
    EXPECT_EQ(row[0], w.title);
    // A null expected value means the cell must stay empty.
    EXPECT_EQ(row[1], w.value ? w.value : "");
    EXPECT_EQ(row[2], w.bytes);
    EXPECT_EQ(row[3], w.address);
    EXPECT_EQ(row[4], t.link().remarkTable.at(static_cast<size_t>(w.a)));
}

// Cases are named row0, row1 and so on, by their place in the table.
INSTANTIATE_TEST_SUITE_P(Decoding, WorkedRow, ::testing::ValuesIn(kWorkedRows),
                         [](const auto& info) { return "row" + std::to_string(info.index); });

TEST(DecodeFrame, OneFormatByteSetsVoltageAndTyreDecimals) {
    TestHost t;
    Registers registers{};
    // Register 3 at 1234 then shows 12.34V and register 30 at 2000 shows 200.0. The current row 4
    // takes its places from the low byte, which is zero here.
    registers[2] = 18 << 8;  // high byte 0x12: tyre 1 place, voltage 2 places
    registers[3] = 1234;
    registers[30] = 2000;
    Deliver(t.host, ReadReply(registers));
    EXPECT_EQ(t.window.rows[3][1], "12.34V");
    EXPECT_EQ(t.window.rows[30][1], "200.0");
    // The link keeps each row's places as text in decimalsTable.
    EXPECT_EQ(t.link().decimalsTable[3], "2");
    EXPECT_EQ(t.link().decimalsTable[30], "1");
    EXPECT_EQ(t.link().decimalsTable[4], "0");
}

TEST(DecodeFrame, RowsAreReplacedInPlaceInAddressOrder) {
    TestHost t;
    Registers first{}, second{};
    for (size_t a = 0; a < 50; ++a) {
        first[a] = static_cast<std::uint16_t>(a);
        second[a] = static_cast<std::uint16_t>(1000 + a);
    }
    // Register 2 is zeroed in both replies so that the counting value 2 does not act as a format.
    first[2] = second[2] = 0;
    Deliver(t.host, ReadReply(first));
    Deliver(t.host, ReadReply(second));
    ASSERT_EQ(t.window.rows.size(), 50u);
    for (size_t a = 0; a < 50; ++a) {
        // The address cell pads to four hex digits, hence one more zero below 16. The title pads
        // the value to five digits, so 1007 gives "01007".
        EXPECT_EQ(t.window.rows[a][3], (a < 16 ? "0x000" : "0x00") + HexText(a));
        if (a != 2) {
            EXPECT_EQ(t.window.rows[a][0], "0" + DecimalText(static_cast<long long>(1000 + a)));
        }
    }
}

TEST(DecodeFrame, TheSlaveAddressOfTheReplyIsNotChecked) {
    TestHost t;
    // A reply from slave 0x2A is decoded like any other.
    Deliver(t.host, ReadReply(Registers{}, 0x2A));
    EXPECT_EQ(t.window.rows.size(), 50u);
}

TEST(DecodeFrame, AShortBufferIsDroppedQuietly) {
    TestHost t;
    // Three pieces, far fewer than a whole reply.
    t.window.SetContent(control::kReceiveBuffer, "1,3,100,");
    t.link().frameReady = 1;
    DecodeFrame(t.host);
    // The short buffer is cleared and frameReady is reset without making any rows or counting a
    // rejected reply.
    EXPECT_TRUE(t.window.rows.empty());
    EXPECT_EQ(t.window.Content(control::kReceiveBuffer), "");
    EXPECT_EQ(t.link().frameReady, 0);
    EXPECT_EQ(t.link().rejectedReplies, 0);
}

TEST(DecodeFrame, ExtraPiecesAfterAValidReplyAreIgnored) {
    TestHost t;
    std::string buffer;
    for (std::uint8_t b : ReadReply(Registers{})) buffer += DecimalText(b) + ",";
    // A trailing piece after the last checksum byte.
    buffer += "7";
    t.window.SetContent(control::kReceiveBuffer, buffer);
    DecodeFrame(t.host);
    EXPECT_EQ(t.window.rows.size(), 50u);
}
