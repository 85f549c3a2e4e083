/*
 * Checks writing 500 to register 0009H with a read-back, and judging the result, over a fake
 * serial line that gives scripted answers. Each case's answers follow a table read that shows 1000
 * at 0009H. WriteWithReadBack runs the exchange, JudgeWrite turns it into a status and a text, and
 * the test counts the function 0x06 frames sent, so that retries show.
 */
#include "control/write_outcome.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "link/request_frames.h"
#include "tests/fakes/fake_serial_line.h"
#include "tests/support/replies.h"

namespace {

// Builds a function 6 echo for slave 1, with the register's high byte fixed at zero and the value
// high byte first; the CRC follows, low byte first.
Bytes Echo(int reg, int value) {
    Bytes frame{0x01,
                0x06,
                0x00,
                static_cast<std::uint8_t>(reg),
                static_cast<std::uint8_t>(value >> 8),
                static_cast<std::uint8_t>(value & 0xFF)};
    const auto crc = static_cast<std::uint32_t>(ModbusCrc16(frame));
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    return frame;
}

Bytes Holding(int value) {
    Registers registers = PackInUse();
    registers[0x09] = static_cast<std::uint16_t>(value);
    return ReadReply(registers);
}

struct WriteCase {
    const char* name;
    std::vector<Bytes> answers;  // after the table read before the write
    ExitStatus status;
    const char* said;
    size_t writesSent;
};

// Names each case in test output by its name rather than by its bytes.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class JudgeWriteTest : public ::testing::TestWithParam<WriteCase> {};

// Through the exchange on a scripted line: what goes out, what is read back, what is said.
TEST_P(JudgeWriteTest, SaysWhatTheRegisterHolds) {
    const WriteCase& c = GetParam();
    FakeSerialLine line;
    line.answers = {Holding(1000)};
    line.answers.insert(line.answers.end(), c.answers.begin(), c.answers.end());
    const WriteReadBack written = WriteWithReadBack(line, ExchangeSettings{1, 9600, 2}, 9, 500);
    const WriteVerdict verdict = JudgeWrite(written, 9, 500);

    EXPECT_EQ(verdict.status, c.status);
    EXPECT_NE(verdict.said.find(c.said), std::string::npos) << verdict.said;
    size_t writes = 0;
    // A frame counts as a write when its function byte, byte 1, is 0x06.
    for (const Bytes& sent : line.sent) writes += sent.size() > 1 && sent[1] == 0x06 ? 1 : 0;
    EXPECT_EQ(writes, c.writesSent);
}

// Three empty answers are three silent tries, so the write goes out three times before the
// read-back; a wrong echo stops it after one write.
INSTANTIATE_TEST_SUITE_P(
    Echoes, JudgeWriteTest,
    ::testing::Values(
        WriteCase{"Echoed", {Echo(9, 500), Holding(500)}, ExitStatus::Done, "", 1},
        WriteCase{"EchoOfAnotherValueHeld",
                  {Echo(9, 501), Holding(501)},
                  ExitStatus::OnlyDamaged,
                  "0009H holds 501, asked 500.",
                  1},
        WriteCase{"EchoOfAnotherValueButAskedHeld",
                  {Echo(9, 501), Holding(500)},
                  ExitStatus::Done,
                  "did not confirm the write, but 0009H holds 500 as asked",
                  1},
        WriteCase{"NoEchoButDone", {{}, {}, {}, Holding(500)}, ExitStatus::Done, "0009H holds 500 as asked", 3},
        WriteCase{
            "NoEchoNotDone", {{}, {}, {}, Holding(1000)}, ExitStatus::OnlyDamaged, "0009H holds 1000, asked 500", 3},
        WriteCase{"NoEchoNoReadBack", {}, ExitStatus::NoAnswer, "may or may not hold 500", 3},
        WriteCase{"OtherEchoNoReadBack", {Echo(9, 501)}, ExitStatus::OnlyDamaged, "may or may not hold 500", 1}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

}  // namespace
