#include "control/meter_exchange.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "link/request_frames.h"
#include "link/response_timeout.h"
#include "tests/fakes/fake_serial_line.h"
#include "tests/support/frames.h"
#include "tests/support/replies.h"

namespace {

using Us = std::chrono::microseconds;

Bytes Good() { return ReadReply(PackInUse()); }
Bytes BadChecksum() {
    Bytes reply = Good();
    reply.back() ^= 0xFF;
    return reply;
}
Bytes CutShort() {
    Bytes reply = Good();
    reply.resize(reply.size() / 2);
    return reply;
}
Bytes Foreign() { return ReadReply(PackInUse(), 2); }
Bytes Silence() { return {}; }
// address 1, function 3 with the exception bit, code 2 (illegal data address)
Bytes ReadException() { return WithChecksum({0x01, 0x83, 0x02}); }

struct ReadCase {
    const char* name;
    std::vector<Bytes> answers;
    ExitStatus status;
    int sends;
    ExchangeCounts counts;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadRegistersTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadRegistersTest, GivesTheVerdictOfItsTries) {
    const ReadCase& c = GetParam();
    FakeSerialLine line;
    line.answers.assign(c.answers.begin(), c.answers.end());
    const ExchangeOutcome outcome = ReadRegisters(line, ExchangeSettings{1, 9600, 2});

    EXPECT_EQ(outcome.status, c.status);
    ASSERT_EQ(line.sent.size(), static_cast<size_t>(c.sends));
    for (const Bytes& request : line.sent) EXPECT_EQ(request, kReadRequestAddress1);
    EXPECT_EQ(outcome.counts.unanswered, c.counts.unanswered);
    EXPECT_EQ(outcome.counts.damaged, c.counts.damaged);
    EXPECT_EQ(outcome.counts.refused, c.counts.refused);
    if (c.status == ExitStatus::Done) {
        EXPECT_EQ(outcome.frame, Good());
        EXPECT_TRUE(outcome.problem.empty());
    } else {
        EXPECT_FALSE(outcome.problem.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tries, ReadRegistersTest,
    ::testing::Values(
        ReadCase{"GoodAtOnce", {Good()}, ExitStatus::Done, 1, {0, 0, 0}},
        ReadCase{"SilentEveryTry", {}, ExitStatus::NoAnswer, 3, {3, 0, 0}},
        ReadCase{
            "DamagedEveryTry", {BadChecksum(), BadChecksum(), BadChecksum()}, ExitStatus::OnlyDamaged, 3, {0, 3, 0}},
        ReadCase{"ForeignEveryTry", {Foreign(), Foreign(), Foreign()}, ExitStatus::OnlyDamaged, 3, {0, 3, 0}},
        ReadCase{"CutShortThenSilent", {CutShort()}, ExitStatus::OnlyDamaged, 3, {2, 1, 0}},
        ReadCase{"DamagedThenGood", {BadChecksum(), Good()}, ExitStatus::Done, 2, {0, 1, 0}},
        ReadCase{"SilentCutShortThenGood", {Silence(), CutShort(), Good()}, ExitStatus::Done, 3, {1, 1, 0}},
        ReadCase{"RefusedThenGood", {ReadException(), Good()}, ExitStatus::Done, 2, {0, 0, 1}},
        ReadCase{
            "RefusedEveryTry", {ReadException(), ReadException(), ReadException()}, ExitStatus::Refused, 3, {0, 0, 3}},
        ReadCase{"GoodWithStrayBytesAfterIt",
                 {[] {
                     Bytes b = Good();
                     b.insert(b.end(), {0x55, 0xAA, 0x55});
                     return b;
                 }()},
                 ExitStatus::Done,
                 1,
                 {0, 0, 0}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(ReadRegisters, WaitsTheResponseTimeoutForEachUnansweredTry) {
    FakeSerialLine line;
    ReadRegisters(line, ExchangeSettings{1, 9600, 2});
    EXPECT_EQ(line.now, std::chrono::milliseconds(3LL * ResponseTimeoutMs(9600)));
}

TEST(ReadRegisters, FramesAReplyThatArrivesAFewBytesAtATime) {
    FakeSerialLine line;
    line.chunk = 7;
    line.answers = {Good()};
    const ExchangeOutcome outcome = ReadRegisters(line, ExchangeSettings{1, 115200, 0});
    EXPECT_EQ(outcome.status, ExitStatus::Done);
    EXPECT_EQ(outcome.frame, Good());
}

// Waking for every few bytes of a reply costs more than the reply itself:
// once it has begun, the rest of it is waited for as long as it takes on the
// wire, but never past what may still be an exception's five bytes (nor past
// half the byte timeout, chosen here longer than twice the reply's 109 ms on
// the wire).
TEST(ReadRegisters, RestsWhileTheRestOfAnAnswerIsOnTheWire) {
    const struct {
        const char* what;
        Bytes answer;
        int chunk;
        std::vector<Us> rests;
    } cases[] = {
        // 98 of 105 bytes to come, a character 1041 us at 9600 bit/s: 102 ms,
        // and they have all come; then the frame gap, 3.5 characters.
        {"a reply, 7 bytes first", Good(), 7, {Us(98 * 1041), Us(3643)}},
        // After one byte, four more may end it (an exception): 4.2 ms; then 99 bytes, 103 ms.
        {"a reply, 1 byte first", Good(), 1, {Us(4 * 1041), Us(99 * 1041), Us(3643)}},
        {"an exception, 1 byte first", ReadException(), 1, {Us(4 * 1041), Us(3643)}},
    };
    for (const auto& c : cases) {
        FakeSerialLine line;
        line.chunk = c.chunk;
        line.answers = {c.answer};
        const ExchangeOutcome outcome = ReadRegisters(line, ExchangeSettings{1, 9600, 0, LinePace::Serial, 250});
        EXPECT_EQ(outcome.frame, c.answer) << c.what;
        EXPECT_EQ(line.rests, c.rests) << c.what;
    }
}

// Another meter on the line would take a request sent straight after a
// reply for the reply's tail: the exchange ends only once the line has been
// quiet for 3.5 characters, and so does every try before the next.
TEST(ReadRegisters, LeavesTheLineQuietForTheFrameGapAfterEachAnswer) {
    const struct {
        const char* what;
        std::vector<Bytes> answers;
        ExchangeSettings settings;
        std::vector<Us> rests;
    } cases[] = {
        {"9600 bit/s: 3.6 ms", {Good()}, {1, 9600, 0}, {Us(3643)}},
        // Rounded up to a millisecond, it would cost a tenth of the reply's 9.1 ms.
        {"115200 bit/s: 0.3 ms, not a whole millisecond", {Good()}, {1, 115200, 0}, {Us(301)}},
        // A damaged answer is known for one by the gap's silence itself.
        {"a damaged answer, then a good one", {BadChecksum(), Good()}, {1, 9600, 1}, {Us(3643)}},
        {"a reply from another meter, then ours", {Foreign(), Good()}, {1, 9600, 1}, {Us(3643), Us(3643)}},
        {"an exception is an answer too", {ReadException()}, {1, 9600, 0}, {Us(3643)}},
        {"silence leaves nothing to wait out", {}, {1, 9600, 0}, {}},
        {"a network line has no frame gap", {Good()}, {1, 9600, 0, LinePace::Network}, {}},
    };
    for (const auto& c : cases) {
        FakeSerialLine line;
        line.answers.assign(c.answers.begin(), c.answers.end());
        ReadRegisters(line, c.settings);
        EXPECT_EQ(line.rests, c.rests) << c.what;
    }
}

TEST(ReadRegisters, DropsBytesLeftOnTheLineBeforeItAsks) {
    FakeSerialLine line;
    line.pending = {0x01, 0x03, 0x64};  // the start of some earlier, unfinished reply
    line.answers = {Good()};
    EXPECT_EQ(ReadRegisters(line, ExchangeSettings{1, 9600, 0}).status, ExitStatus::Done);
}

TEST(ReadRegisters, AsksItsOwnAddressAndRejectsAReplyFromTheOthers) {
    FakeSerialLine line;
    line.answers = {ReadReply(PackInUse(), 1), ReadReply(PackInUse(), 7)};
    const ExchangeOutcome outcome = ReadRegisters(line, ExchangeSettings{7, 9600, 1});
    EXPECT_EQ(outcome.status, ExitStatus::Done);
    EXPECT_EQ(outcome.counts.damaged, 1);
    EXPECT_EQ(line.sent.front()[0], 7);
}

TEST(ReadRegisters, WithoutRetriesTriesOnce) {
    FakeSerialLine line;
    EXPECT_EQ(ReadRegisters(line, ExchangeSettings{1, 9600, 0}).status, ExitStatus::NoAnswer);
    EXPECT_EQ(line.sent.size(), 1u);
}

TEST(ReadRegisters, ALostDeviceEndsTheExchangeAsAPortFailure) {
    FakeSerialLine line;
    line.lost = true;
    const ExchangeOutcome outcome = ReadRegisters(line, ExchangeSettings{});
    EXPECT_EQ(outcome.status, ExitStatus::PortNotOpen);
    EXPECT_NE(outcome.problem.find("went away"), std::string::npos);
}

TEST(WriteRegister, IsDoneWhenTheMeterEchoesTheRequest) {
    FakeSerialLine line;
    line.answers = {kWrite100ToRegister4};
    EXPECT_EQ(WriteRegister(line, ExchangeSettings{}, 4, 100).status, ExitStatus::Done);
    ASSERT_EQ(line.sent.size(), 1u);
    EXPECT_EQ(line.sent[0], kWrite100ToRegister4);
}

TEST(WriteRegister, ARefusalIsFinalAndNamesTheCode) {
    FakeSerialLine line;
    // address 1, function 6 with the exception bit, code 3 (illegal data value)
    line.answers = {WithChecksum({0x01, 0x86, 0x03}), kWrite100ToRegister4};
    const ExchangeOutcome outcome = WriteRegister(line, ExchangeSettings{}, 4, 100);
    EXPECT_EQ(outcome.status, ExitStatus::Refused);
    EXPECT_EQ(outcome.exceptionCode, 3);
    EXPECT_EQ(line.sent.size(), 1u);
    EXPECT_NE(outcome.problem.find("exception 3 (illegal data value)"), std::string::npos);
}

TEST(WriteRegister, AnAnsweredWriteIsNeverSentAgainWhateverTheAnswerSays) {
    // The meter may have done it: another value echoed, or an echo damaged on the way.
    for (const Bytes& answer : {WithChecksum({0x01, 0x06, 0x00, 0x04, 0x00, 0x65}), BadChecksum()}) {
        FakeSerialLine line;
        line.answers = {answer, kWrite100ToRegister4};
        const ExchangeOutcome outcome = WriteRegister(line, ExchangeSettings{}, 4, 100);
        EXPECT_EQ(outcome.status, ExitStatus::OnlyDamaged);
        EXPECT_EQ(outcome.counts.damaged, 1);
        EXPECT_EQ(line.sent.size(), 1u);
    }
    FakeSerialLine silent;  // a write left unanswered is tried again
    silent.answers = {Silence(), kWrite100ToRegister4};
    EXPECT_EQ(WriteRegister(silent, ExchangeSettings{}, 4, 100).status, ExitStatus::Done);
    EXPECT_EQ(silent.sent.size(), 2u);
}

// Echo of "write 1200 to register 9 of address 1".
Bytes Echo(std::uint8_t address, int reg, int value) {
    return WithChecksum({address, 0x06, 0x00, static_cast<std::uint8_t>(reg), static_cast<std::uint8_t>(value >> 8),
                         static_cast<std::uint8_t>(value & 0xFF)});
}

TEST(WriteWithReadBack, ReadsTheTableBeforeAndAfterTheWrite) {
    Registers before = PackInUse(), after = PackInUse();
    after[0x09] = 1200;
    FakeSerialLine line;
    line.answers = {ReadReply(before), Echo(1, 9, 1200), ReadReply(after)};
    const WriteReadBack result = WriteWithReadBack(line, ExchangeSettings{}, 9, 1200);
    EXPECT_EQ(result.outcome.status, ExitStatus::Done);
    EXPECT_EQ(result.before, ReadReply(before));
    EXPECT_EQ(result.after, ReadReply(after));
    ASSERT_EQ(line.sent.size(), 3u);
    EXPECT_EQ(line.sent[0], kReadRequestAddress1);
    EXPECT_EQ(line.sent[1], Echo(1, 9, 1200));
    EXPECT_EQ(line.sent[2], kReadRequestAddress1);
}

TEST(WriteWithReadBack, ReadsBackAtTheNewAddressAfterWritingRegister0) {
    Registers after = PackInUse();
    after[0x00] = 5;
    FakeSerialLine line;
    line.answers = {ReadReply(PackInUse()), Echo(1, 0, 5), ReadReply(after, 5)};
    const WriteReadBack result = WriteWithReadBack(line, ExchangeSettings{}, 0, 5);
    EXPECT_EQ(result.outcome.status, ExitStatus::Done);
    ASSERT_EQ(line.sent.size(), 3u);
    EXPECT_EQ(line.sent[2][0], 5);  // the read-back asks the meter's new address
}

TEST(WriteWithReadBack, StopsAtTheFirstFailure) {
    {
        FakeSerialLine silent;  // no table before: nothing is written
        EXPECT_EQ(WriteWithReadBack(silent, ExchangeSettings{1, 9600, 0}, 9, 1200).outcome.status,
                  ExitStatus::NoAnswer);
        EXPECT_EQ(silent.sent.size(), 1u);
    }
    FakeSerialLine refusing;
    refusing.answers = {ReadReply(PackInUse()), WithChecksum({0x01, 0x86, 0x02})};
    const WriteReadBack result = WriteWithReadBack(refusing, ExchangeSettings{}, 9, 1200);
    EXPECT_EQ(result.outcome.status, ExitStatus::Refused);
    EXPECT_EQ(refusing.sent.size(), 2u);  // no read-back of a refused write
    EXPECT_TRUE(result.after.empty());
}

}  // namespace
