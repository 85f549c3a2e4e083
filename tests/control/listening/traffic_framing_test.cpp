#include "control/listening/traffic_framing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/frames.h"
#include "tests/support/replies.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int kBaud = 9600;
constexpr Micros kChar{1041};         // one character at 9600 bit/s
constexpr Micros kTurnRound{20'000};  // the meter's pause before it answers

// Read registers 0003H-0004H of the meter at address 1.
const Bytes kReadVoltageAndCurrent = WithChecksum({
    0x01,        // slave address
    0x03,        // function: read holding registers
    0x00, 0x03,  // first register 0003H
    0x00, 0x02,  // 2 registers
});
// Its answer: 51.23 V, 15.20 A.
const Bytes kVoltageAndCurrent = WithChecksum({
    0x01,        // slave address
    0x03,        // function
    0x04,        // 4 bytes of registers
    0x14, 0x03,  // 0003H: 5123
    0x05, 0xF0,  // 0004H: 1520
});
// Write 150 to register 0009H of the meter at address 1 (echoed by the meter as its answer).
const Bytes kWrite150To9 = WithChecksum({
    0x01,        // slave address
    0x06,        // function: write single register
    0x00, 0x09,  // register 0009H
    0x00, 0x96,  // value 150
});
// The meter refuses the write: illegal data value.
const Bytes kWriteRefused = WithChecksum({
    0x01,  // slave address
    0x86,  // function 06 with the exception bit set
    0x03,  // exception code: illegal data value
});
// The meter refuses a read: illegal data address.
const Bytes kReadRefused = kIllegalAddressException;
// Another device's traffic: write registers 0010H-0011H (function 16), and its answer.
const Bytes kWriteMultiple = WithChecksum({
    0x05,                    // slave address
    0x10,                    // function: write multiple registers
    0x00, 0x10,              // first register
    0x00, 0x02,              // 2 registers
    0x04,                    // 4 bytes follow
    0x00, 0x01, 0x00, 0x02,  // the values
});
const Bytes kWriteMultipleAnswer = WithChecksum({0x05, 0x10, 0x00, 0x10, 0x00, 0x02});
// A read of registers 0040H-0041H, which the meter does not have.
const Bytes kReadBeyondTheMeter = WithChecksum({
    0x01,        // slave address
    0x03,        // function
    0x00, 0x40,  // first register 0040H
    0x00, 0x02,  // 2 registers
});

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes joined;
    for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// A line heard byte by byte: each frame's bytes a character apart, the frames `pause` apart.
struct Line {
    TrafficListener listener;
    std::vector<HeardExchange> heard;
    Micros at{1'000'000};

    explicit Line(int baud = kBaud) { SetListeningRate(listener, baud); }

    void Frame(const Bytes& bytes, Micros pause = kTurnRound, Micros perByte = kChar) {
        at += pause;
        for (const std::uint8_t byte : bytes) {
            HearByte(listener, byte, at, heard);
            at += perByte;
        }
    }
    void Quiet(Micros length) {
        at += length;
        HearSilence(listener, at, heard);
    }
    std::vector<HeardRead> Reads() const {
        std::vector<HeardRead> reads;
        for (const HeardExchange& e : heard) {
            if (const auto* read = std::get_if<HeardRead>(&e)) reads.push_back(*read);
        }
        return reads;
    }
};

std::vector<std::uint16_t> Values(const Registers& registers) { return {registers.begin(), registers.end()}; }

TEST(TrafficFraming, PairsEachAnswerWithTheReadBeforeIt) {
    Line line;
    Registers second = PackInUse();
    second[0x00] = 2;
    line.Frame(kReadRequestAddress1);
    line.Frame(ReadReply(PackInUse(), 1));
    line.Frame(kReadRequestAddress2);
    line.Frame(ReadReply(second, 2));
    line.Frame(kReadVoltageAndCurrent);
    line.Frame(kVoltageAndCurrent);

    const std::vector<HeardRead> reads = line.Reads();
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_EQ(reads[0].address, 1);
    EXPECT_EQ(reads[0].firstRegister, 0);
    EXPECT_EQ(reads[0].values, Values(PackInUse()));
    EXPECT_EQ(reads[1].address, 2);
    EXPECT_EQ(reads[1].values, Values(second));
    EXPECT_EQ(reads[2].firstRegister, 3);
    EXPECT_THAT(reads[2].values, ElementsAre(5123, 1520));
    EXPECT_EQ(line.heard.size(), 3u);
    EXPECT_EQ(line.listener.counts.skippedBytes, 0);
    EXPECT_EQ(line.listener.counts.unmatchedFrames, 0);
}

TEST(TrafficFraming, FramesBackToBackTrafficWithNoSilenceToGoBy) {
    // A pseudo-terminal or a buffering adapter hands frames over together: one stamp for all.
    for (const int baud : {kBaud, 0}) {
        Line line(baud);
        line.Frame(Join({kReadRequestAddress1, ReadReply(PackInUse()), kReadVoltageAndCurrent, kVoltageAndCurrent,
                         kWrite150To9, kWrite150To9}),
                   Micros{}, Micros{});
        EXPECT_EQ(line.Reads().size(), 2u) << baud;
        ASSERT_EQ(line.heard.size(), 3u) << baud;
        EXPECT_EQ(std::get<HeardWrite>(line.heard[2]), (HeardWrite{1, 9, 150, WriteAnswer::Echoed, 0})) << baud;
    }
}

TEST(TrafficFraming, TellsWhatTheMeterSaidToAWrite) {
    struct Case {
        const char* name;
        Bytes after;       // what follows the write on the line
        Micros quietThen;  // and the silence after that
        HeardWrite expected;
    };
    const Case cases[] = {
        {"echoed", kWrite150To9, Micros{}, {1, 9, 150, WriteAnswer::Echoed, 0}},
        {"refused", kWriteRefused, Micros{}, {1, 9, 150, WriteAnswer::Refused, 3}},
        {"left for the next request", kReadRequestAddress1, Micros{}, {1, 9, 150, WriteAnswer::Unanswered, 0}},
        {"left for longer than an answer takes", {}, Micros{2'000'000}, {1, 9, 150, WriteAnswer::Unanswered, 0}},
    };
    for (const Case& c : cases) {
        Line line;
        line.Frame(kWrite150To9);
        line.Frame(c.after);
        line.Quiet(c.quietThen);
        ASSERT_EQ(line.heard.size(), 1u) << c.name;
        EXPECT_EQ(std::get<HeardWrite>(line.heard[0]), c.expected) << c.name;
    }
}

TEST(TrafficFraming, AReadRefusedIsSaidAndDecodesNothing) {
    Line line;
    line.Frame(kReadRequestAddress1);
    line.Frame(kReadRefused);
    ASSERT_EQ(line.heard.size(), 1u);
    EXPECT_EQ(std::get<HeardRefusal>(line.heard[0]), (HeardRefusal{1, 2}));
}

TEST(TrafficFraming, SkipsWhatIsNoFrameOfOursAndStillHearsThePairAfterIt) {
    const Bytes reply = ReadReply(PackInUse());
    Bytes collided = reply;  // two meters answering at once: neither's bytes survive
    for (std::size_t i = 30; i < 60; ++i) collided[i] ^= 0x5A;
    struct Case {
        const char* name;
        std::vector<Bytes> before;  // frames (or not) heard before a good pair
        long long skipped;
        long long unmatched;
    };
    const Case cases[] = {
        {"noise", {{0x00, 0xFF, 0x01, 0x03, 0x64, 0x10}}, 6, 0},
        {"a collision within an answer", {kReadRequestAddress1, collided}, 105, 1},
        {"an answer cut short", {kReadRequestAddress1, Bytes(reply.begin(), reply.begin() + 40)}, 40, 1},
        {"another function's request and answer", {kWriteMultiple, kWriteMultipleAnswer}, 21, 0},
        {"an answer nobody was heard asking for", {reply}, 0, 1},
        {"an answer of another length than asked", {kReadRequestAddress1, kVoltageAndCurrent}, 0, 2},
        {"a read of registers the meter does not have", {kReadBeyondTheMeter, kVoltageAndCurrent}, 0, 2},
    };
    for (const Case& c : cases) {
        Line line;
        for (const Bytes& frame : c.before) line.Frame(frame);
        EXPECT_THAT(line.heard, IsEmpty()) << c.name;
        line.Frame(kReadVoltageAndCurrent, Micros{600'000});
        line.Frame(kVoltageAndCurrent);
        const std::vector<HeardRead> reads = line.Reads();
        ASSERT_EQ(reads.size(), 1u) << c.name;
        EXPECT_THAT(reads[0].values, ElementsAre(5123, 1520)) << c.name;
        EXPECT_EQ(line.listener.counts.skippedBytes, c.skipped) << c.name;
        EXPECT_EQ(line.listener.counts.unmatchedFrames, c.unmatched) << c.name;
    }
}

TEST(TrafficFraming, AListenerStartedMidFrameHearsTheNextPair) {
    const Bytes reply = ReadReply(PackInUse());
    for (std::size_t start = 1; start < reply.size(); start += 7) {
        for (const int baud : {kBaud, 0}) {
            Line line(baud);
            line.Frame(Bytes(reply.begin() + static_cast<long>(start), reply.end()));
            line.Frame(kReadRequestAddress1, Micros{40'000});
            line.Frame(reply);
            const std::vector<HeardRead> reads = line.Reads();
            ASSERT_EQ(reads.size(), 1u) << start << " " << baud;
            EXPECT_EQ(reads[0].values, Values(PackInUse())) << start;
        }
    }
}

TEST(TrafficFraming, APauseWithinAnAnswerDoesNotPartIt) {
    // A USB adapter hands a frame over in pieces, the second a latency timer later.
    const Bytes reply = ReadReply(PackInUse());
    Line line;
    line.Frame(kReadRequestAddress1);
    line.Frame(Bytes(reply.begin(), reply.begin() + 62));
    line.Frame(Bytes(reply.begin() + 62, reply.end()), Micros{16'000});
    ASSERT_EQ(line.Reads().size(), 1u);
    EXPECT_EQ(line.listener.counts.skippedBytes, 0);
}

TEST(TrafficFraming, ASilenceEndsBytesThatCanBeginNoFrame) {
    Line line;
    line.Frame({0x00, 0x00, 0xFF});  // no address starts a frame with these
    line.Quiet(Micros{4 * kChar});
    EXPECT_EQ(line.listener.counts.skippedBytes, 3);
    line.Frame({0x01, 0x03, 0x00});  // the start of a read request
    line.Quiet(Micros{10 * kChar});
    EXPECT_EQ(line.listener.counts.skippedBytes, 3) << "a pause may be within a frame";
    line.Quiet(std::chrono::milliseconds(kDefaultByteTimeoutMs));
    EXPECT_EQ(line.listener.counts.skippedBytes, 6) << "the frame never ended";
}

TEST(TrafficFraming, SaysHowLongTheFrameUnderwayStillTakes) {
    const Bytes reply = ReadReply(PackInUse());
    Line line;
    line.Frame(Bytes(kReadRequestAddress1.begin(), kReadRequestAddress1.begin() + 3));
    EXPECT_EQ(RestOnWire(line.listener), 5 * kChar) << "the rest of a request";
    line.Frame(Bytes(kReadRequestAddress1.begin() + 3, kReadRequestAddress1.end()), Micros{});
    EXPECT_EQ(RestOnWire(line.listener), Micros{}) << "the answer has not begun";
    line.Frame(Bytes(reply.begin(), reply.begin() + 40));
    EXPECT_EQ(RestOnWire(line.listener), 65 * kChar) << "the rest of the answer";
    line.Frame(Bytes(reply.begin() + 40, reply.end()), Micros{});
    EXPECT_EQ(RestOnWire(line.listener), Micros{}) << "whole";
    EXPECT_EQ(line.Reads().size(), 1u);
}

}  // namespace
