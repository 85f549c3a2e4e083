#include "control/frame_collector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/frames.h"
#include "tests/support/replies.h"

namespace {

constexpr int kBaud = 9600;
// One character at 9600 bit/s, 10 bits: 1041 us; the request takes 8 of them.
constexpr Micros kChar{1041};
constexpr Micros kSentAt{1'000'000};
constexpr Micros kFirstAnswerByte = kSentAt + 8 * kChar + Micros{5000};
constexpr Micros kByteTimeout = std::chrono::milliseconds(kDefaultByteTimeoutMs);

Bytes Good() { return ReadReply(PackInUse()); }
Bytes Damaged() {
    Bytes reply = Good();
    reply[50] ^= 0x01;
    return reply;
}

// Bytes as a line hands them over: one a character from `at` on. Returns the
// first frame that ends the wait, and when the last byte fed came.
struct Fed {
    std::optional<CollectedFrame> frame;
    Micros last{};
};
Fed Feed(FrameCollector& collector, const Bytes& bytes, Micros at) {
    Fed fed;
    for (const std::uint8_t byte : bytes) {
        fed.last = at;
        fed.frame = CollectByte(collector, byte, at);
        at += kChar;
        if (fed.frame) break;
    }
    return fed;
}

FrameCollector Awaiting(const Bytes& request) {
    FrameCollector collector;
    SetLineRate(collector, kBaud, kByteTimeout);
    AwaitAnswer(collector, request, kSentAt);
    return collector;
}

Bytes Join(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct WholeCase {
    const char* name;
    Bytes request;
    Bytes line;      // what comes after the request has left the wire
    Bytes expected;  // the whole frame that ends the wait with the line's last byte
};

TEST(FrameCollector, EndsTheWaitWithTheLastByteOfAWholeFrame) {
    const Bytes good = Good();
    const Bytes tail(good.end() - 17, good.end());  // the end of an earlier reply nobody asked for
    const WholeCase cases[] = {
        {"a good reply", kReadRequestAddress1, Good(), Good()},
        {"another meter's reply", kReadRequestAddress1, ReadReply(PackInUse(), 2), ReadReply(PackInUse(), 2)},
        {"an exception", kReadRequestAddress1, kIllegalAddressException, kIllegalAddressException},
        {"a write's echo", kWrite100ToRegister4, kWrite100ToRegister4, kWrite100ToRegister4},
        {"a reply after the tail of a stray one", kReadRequestAddress1, Join(tail, Good()), Good()},
        {"a reply after noise", kReadRequestAddress1, Join({0x00, 0xFF, 0x01, 0x03}, Good()), Good()},
        {"a reply after a cut-off one", kReadRequestAddress1, Join(Bytes(good.begin(), good.begin() + 60), good), good},
    };
    for (const WholeCase& c : cases) {
        FrameCollector collector = Awaiting(c.request);
        const Fed fed = Feed(collector, c.line, kFirstAnswerByte);
        ASSERT_TRUE(fed.frame) << c.name;
        EXPECT_EQ(fed.frame->end, FrameEnd::Whole) << c.name;
        EXPECT_EQ(fed.frame->bytes, c.expected) << c.name;
        EXPECT_EQ(fed.last, kFirstAnswerByte + kChar * static_cast<long long>(c.line.size() - 1)) << c.name;
        EXPECT_FALSE(collector.awaited) << c.name;
    }
}

TEST(FrameCollector, DropsWhatCameBeforeTheRequestWentOut) {
    FrameCollector collector = Awaiting(kReadRequestAddress1);
    const Bytes good = Good();
    // Handed over late, but stamped before the request left: no answer to it.
    EXPECT_FALSE(Feed(collector, Bytes(good.begin(), good.begin() + 8), kSentAt - 8 * kChar).frame);
    EXPECT_TRUE(collector.bytes.empty());
    const Fed fed = Feed(collector, good, kSentAt);
    ASSERT_TRUE(fed.frame);
    EXPECT_EQ(fed.frame->bytes, good);
}

TEST(FrameCollector, SilenceEndsADamagedFrameAfterTheFrameGapAndAShortOneAfterTheByteTimeout) {
    const Bytes good = Good();
    const struct {
        const char* name;
        Bytes line;
        Micros waitsFor;
        FrameEnd end;
    } cases[] = {
        {"a reply with a wrong byte", Damaged(), Micros{3643}, FrameEnd::Damaged},
        {"a reply with stray bytes in front and a wrong byte", Join({0x55, 0xAA}, Damaged()), Micros{3643},
         FrameEnd::Damaged},
        {"half a reply", Bytes(good.begin(), good.begin() + 52), kByteTimeout, FrameEnd::CutShort},
        {"an exception with a wrong checksum", {0x01, 0x83, 0x02, 0x00, 0x00}, kByteTimeout, FrameEnd::CutShort},
        // A reply has begun after stray bytes: a pause in it is not its end.
        {"stray bytes and most of a reply", Join(Bytes(30, 0x55), Bytes(good.begin(), good.begin() + 90)), kByteTimeout,
         FrameEnd::CutShort},
    };
    for (const auto& c : cases) {
        FrameCollector collector = Awaiting(kReadRequestAddress1);
        const Fed fed = Feed(collector, c.line, kFirstAnswerByte);
        ASSERT_FALSE(fed.frame) << c.name;
        ASSERT_EQ(SilenceDue(collector), fed.last + c.waitsFor) << c.name;
        EXPECT_FALSE(CollectSilence(collector, fed.last + c.waitsFor - Micros{1})) << c.name;
        EXPECT_FALSE(LineSettled(collector, fed.last + c.waitsFor)) << c.name;
        const std::optional<CollectedFrame> ended = CollectSilence(collector, fed.last + c.waitsFor);
        ASSERT_TRUE(ended) << c.name;
        EXPECT_EQ(ended->end, c.end) << c.name;
        EXPECT_EQ(ended->bytes, c.line) << c.name;
        EXPECT_FALSE(collector.awaited) << c.name;
    }
}

// The byte timeout is the one chosen for the line, but a pause shorter than
// the frame gap is no pause at that rate.
TEST(FrameCollector, AReplyThatStopsIsCutShortOnceTheLineIsSilentForTheByteTimeout) {
    const Bytes good = Good();
    const Bytes half(good.begin(), good.begin() + 52);
    const struct {
        int baud;
        int chosenMs;
        Micros silence;
    } cases[] = {
        {9600, kDefaultByteTimeoutMs, Micros{50'000}},
        {9600, 1000, Micros{1'000'000}},
        {115200, 2, Micros{2000}},
        {9600, 2, Micros{3643}},    // 3.5 characters of 1041 us
        {2400, 2, Micros{14'581}},  // 3.5 characters of 4166 us
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.chosenMs) + " ms at " + std::to_string(c.baud) + " bit/s");
        FrameCollector collector;
        SetLineRate(collector, c.baud, std::chrono::milliseconds(c.chosenMs));
        AwaitAnswer(collector, kReadRequestAddress1, kSentAt);
        Micros last{};
        for (const std::uint8_t byte : half) ASSERT_FALSE(CollectByte(collector, byte, last = kFirstAnswerByte));
        EXPECT_EQ(SilenceDue(collector), last + c.silence);
        EXPECT_FALSE(CollectSilence(collector, last + c.silence - Micros{1}));
        // The rest of the reply within the byte timeout keeps it whole.
        FrameCollector resumed = collector;
        std::optional<CollectedFrame> whole;
        for (auto byte = good.begin() + 52; byte != good.end(); ++byte) {
            whole = CollectByte(resumed, *byte, last + c.silence - Micros{1});
        }
        ASSERT_TRUE(whole);
        EXPECT_EQ(whole->end, FrameEnd::Whole);
        const std::optional<CollectedFrame> ended = CollectSilence(collector, last + c.silence);
        ASSERT_TRUE(ended);
        EXPECT_EQ(ended->end, FrameEnd::CutShort);
        EXPECT_EQ(ended->bytes, half);
    }
}

TEST(FrameCollector, TheLineSettlesTheFrameGapAfterTheLastByte) {
    FrameCollector collector = Awaiting(kReadRequestAddress1);
    EXPECT_FALSE(LineSettled(collector, kSentAt + Micros{10'000'000}));  // still awaited: only the timeout frees it
    const Fed fed = Feed(collector, Good(), kFirstAnswerByte);
    ASSERT_TRUE(fed.frame);
    EXPECT_FALSE(LineSettled(collector, fed.last + Micros{3642}));
    EXPECT_TRUE(LineSettled(collector, fed.last + Micros{3643}));
    // A stray byte after it starts the gap again.
    EXPECT_FALSE(CollectByte(collector, 0x55, fed.last + Micros{2000}));
    EXPECT_FALSE(LineSettled(collector, fed.last + Micros{3643}));
    EXPECT_TRUE(LineSettled(collector, fed.last + Micros{2000 + 3643}));
}

TEST(FrameCollector, RecognisesAReplyNobodyAskedFor) {
    FrameCollector collector;
    SetLineRate(collector, kBaud, kByteTimeout);
    const Fed fed = Feed(collector, Join({0x07}, Good()), kFirstAnswerByte);
    ASSERT_TRUE(fed.frame);
    EXPECT_EQ(fed.frame->bytes, Good());
}

TEST(FrameCollector, ANewRequestForgetsWhatCameBefore) {
    FrameCollector collector = Awaiting(kReadRequestAddress1);
    const Bytes good = Good();
    EXPECT_FALSE(Feed(collector, Bytes(good.begin(), good.begin() + 100), kFirstAnswerByte).frame);
    AwaitAnswer(collector, kReadRequestAddress1, kSentAt + Micros{1'000'000});
    // The old 100 bytes and the last 5 of the same reply would make it whole.
    EXPECT_FALSE(Feed(collector, Bytes(good.end() - 5, good.end()), kSentAt + Micros{1'100'000}).frame);
}

}  // namespace

namespace {

// Resting this long must never run past the answer's last byte: the
// exception is shorter than a reply until its function code says otherwise.
TEST(FrameCollector, TheRestOnTheWireIsWhatTheAnswerStillCertainlyHas) {
    const Bytes good = Good();
    const struct {
        const char* name;
        Bytes request;
        Bytes got;
        long long chars;
    } cases[] = {
        {"nothing yet", kReadRequestAddress1, {}, 0},
        {"the address alone: perhaps an exception", kReadRequestAddress1, {0x01}, 4},
        {"an exception's function code", kReadRequestAddress1, {0x01, 0x83}, 3},
        {"a reply's function code", kReadRequestAddress1, {0x01, 0x03}, 103},
        {"a write's echo begun", kWrite100ToRegister4, {kWrite100ToRegister4[0], kWrite100ToRegister4[1]}, 6},
        {"all but the last byte", kReadRequestAddress1, Bytes(good.begin(), good.end() - 1), 1},
    };
    for (const auto& c : cases) {
        FrameCollector collector = Awaiting(c.request);
        EXPECT_FALSE(Feed(collector, c.got, kFirstAnswerByte).frame) << c.name;
        EXPECT_EQ(AnswerRestOnWire(collector), std::min<Micros>(kChar * c.chars, kByteTimeout / 2)) << c.name;
    }
    // A long byte timeout lets the whole rest of a reply pass in one wait.
    FrameCollector patient = Awaiting(kReadRequestAddress1);
    SetLineRate(patient, kBaud, Micros{500'000});
    Feed(patient, {0x01, 0x03}, kFirstAnswerByte);
    EXPECT_EQ(AnswerRestOnWire(patient), kChar * 103);
    FrameCollector unasked;
    SetLineRate(unasked, kBaud, kByteTimeout);
    Feed(unasked, {0x01, 0x03}, kFirstAnswerByte);
    EXPECT_EQ(AnswerRestOnWire(unasked), Micros{}) << "nothing awaited";
}

}  // namespace
