/*
 * Drives a connected host with received bytes and checks how they are gathered into Modbus read
 * replies. A reply is decoded only when its last byte arrives, stray or unrequested frames are
 * skipped or rejected, and a cut or damaged frame frees the line only after enough silence. Each
 * test starts with one read request to slave address 1 already sent. It feeds bytes through
 * Deliver or the byte handlers, then inspects the window's rows, lamp and timer, the port's sent
 * frames and the session counters. The timing tests swap the host's clock for a local variable so
 * they can step it around the byte timeout and the frame gap.
 */
#include "control/response_framing.h"

#include <gtest/gtest.h>

#include "interfaces/control_names.h"
#include "control/connection.h"
#include "control/register_editing.h"
#include "control/frame_collector.h"
#include "link/request_frames.h"
#include "tests/fakes/test_host.h"
#include "tests/support/frames.h"
#include "tests/support/replies.h"

namespace {

// Register i holds i * 3, so the decoded titles are predictable: row 1 shows 00003, row 10 shows
// 00030 and row 49 shows 00147.
Registers Counting() {
    Registers r{};
    for (size_t i = 0; i < r.size(); ++i) r[i] = static_cast<std::uint16_t>(i * 3);
    r[2] = 0;  // plain format register: no sign, no decimal places
    return r;
}

// Connected, with a read request to slave address 1 out.
class Framing : public ::testing::Test {
protected:
    // Every test starts after this connect and one read request, so one frame has been sent, as
    // the later sent-count checks of 2 and 3 assume.
    Framing() {
        OnConnectClicked(t.host);
        SendReadRequest(t.host);
    }
    TestHost t;
    // The full answer to that request is 105 bytes, as the 104-byte check below shows; the damage
    // offsets 1, 2, 50, 103 and 104 rely on that length.
    Bytes reply = ReadReply(Counting());

    // A row's title is its first cell; at() throws std::out_of_range for a row that was never
    // filled, so such a check fails instead of reading past the end.
    std::string Title(int row) const { return t.window.rows.at(static_cast<size_t>(row))[0]; }
    void Give(const Bytes& bytes) { Deliver(t.host, bytes); }
};

}  // namespace

TEST_F(Framing, TheLastByteOfTheReplyDecodesIt) {
    Give(Bytes(reply.begin(), reply.end() - 1));
    EXPECT_EQ(t.host.session.collector.bytes.size(), 104u);
    EXPECT_TRUE(t.window.rows.empty());

    // Only the final byte completes the frame, so the decoding, the filled table and the emptied
    // collector all hang on this one byte.
    Give({reply.back()});
    EXPECT_EQ(t.window.rows.size(), 50u);
    EXPECT_EQ(Title(1), "00003");
    EXPECT_EQ(Title(49), "00147");
    EXPECT_TRUE(t.host.session.collector.bytes.empty());
    EXPECT_FALSE(t.host.session.completed);
    EXPECT_EQ(t.host.session.rejectedReplies, 0);
    EXPECT_EQ(t.window.Content(control::kReceiveBuffer), "");  // the hidden box is no working buffer
}

TEST_F(Framing, EveryByteTurnsTheLampGreen) {
    // The lamp is forced to Waiting first, so the green that follows can only come from this
    // single byte, which is not a whole frame.
    ShowLamp(t.host, LampState::Waiting);
    Give({0x01});
    EXPECT_EQ(t.window.Colour(control::kLamp), LampGreen);
    EXPECT_EQ(t.host.session.lamp, LampState::Ready);
}

TEST_F(Framing, OfTwoRepliesBackToBackOnlyTheAnswerToTheRequestIsShown) {
    Registers second = Counting();
    second[10] = 4321;
    Give(reply);
    EXPECT_EQ(Title(10), "00030");
    // This second well-formed reply, with register 10 set to 4321, has no request out for it: it
    // is counted as rejected, and row 10 keeps 00030 from the first reply.
    Give(ReadReply(second));
    EXPECT_EQ(Title(10), "00030");
    EXPECT_EQ(t.host.session.rejectedReplies, 1);
    EXPECT_EQ(t.window.rows.size(), 50u);
}

TEST_F(Framing, AReplyArrivingInPiecesIsOneFrame) {
    Give(Bytes(reply.begin(), reply.begin() + 40));
    Give(Bytes(reply.begin() + 40, reply.end()));
    EXPECT_EQ(t.window.rows.size(), 50u);
    EXPECT_EQ(t.host.session.rejectedReplies, 0);
}

TEST_F(Framing, StrayBytesBeforeTheReplyAreSkipped) {
    const Bytes tail(reply.end() - 17, reply.end());  // the end of a copy nobody asked for
    // The 17-byte tail is no frame on its own; it must be skipped without counting a rejection,
    // and the reply after it must decode as usual.
    Give(tail);
    Give(reply);
    EXPECT_EQ(t.window.rows.size(), 50u);
    EXPECT_EQ(Title(1), "00003");
    EXPECT_EQ(t.host.session.rejectedReplies, 0);
}

TEST_F(Framing, WhilePausedBytesOnlyTurnTheLampGreen) {
    Give({9, 9});
    OnEditBegin(t.host, 0);
    // While an edit is open, every byte of a full reply still turns the lamp green, but nothing is
    // gathered or decoded and no rows appear.
    for (std::uint8_t b : reply) {
        ShowLamp(t.host, LampState::Waiting);
        Give({b});
        EXPECT_EQ(t.window.Colour(control::kLamp), LampGreen);
    }
    EXPECT_TRUE(t.host.session.collector.bytes.empty());
    EXPECT_TRUE(t.window.rows.empty());
}

TEST_F(Framing, AnExceptionEndsTheWaitAtOnceAndTheNextRequestGoesOut) {
    // An exception reply is rejected at once and the response timer is stopped, so the next
    // request need not wait for a timeout.
    Give(kIllegalAddressException);
    EXPECT_EQ(t.host.session.rejectedReplies, 1);
    EXPECT_NE(t.host.session.answer, AnswerWait::Pending);
    EXPECT_EQ(t.window.Period(control::kResponseTimer), 0);
    SendReadRequest(t.host);
    EXPECT_EQ(t.port.sent.size(), 2u);
    Give(reply);
    EXPECT_EQ(t.window.rows.size(), 50u);
}

TEST_F(Framing, AReplyThatStopsMidFrameEndsAfterTheByteTimeoutOfSilence) {
    TimePoint clock = std::chrono::system_clock::from_time_t(1'700'000'000);
    t.host.now = [&clock] { return clock; };
    SendReadRequest(t.host);  // the fixture's request is still out: this one waits for it
    ASSERT_EQ(t.port.sent.size(), 1u);
    // Firing the response timeout gives up on the fixture's request, so the next send goes out as
    // the second frame.
    OnResponseTimeout(t.host);
    SendReadRequest(t.host);
    ASSERT_EQ(t.port.sent.size(), 2u);
    clock += std::chrono::milliseconds(20);
    // Only the first 52 of the 105 bytes arrive, 20 ms after the send, so the frame stops midway.
    Give(Bytes(reply.begin(), reply.begin() + 52));
    // From the first byte the response timer waits for the rest of the reply
    // (104 bytes, 108 ms at 9600 bit/s) and then the byte timeout.
    EXPECT_EQ(t.window.Period(control::kResponseTimer), 108 + kDefaultByteTimeoutMs);
    // The instant of the last byte is the host's clock minus the collector's frame gap; the clock
    // is then pointed back at the local variable so timeouts can be placed relative to that byte.
    const TimePoint lastByte = t.host.now() - std::chrono::microseconds(FrameGap(t.host.session.collector));
    t.host.now = [&clock] { return clock; };
    // At 20 ms short of the byte timeout, the handler must neither reject the frame nor free the
    // line; it rearms the response timer for a little over the 20 ms still to go.
    clock = lastByte + std::chrono::milliseconds(kDefaultByteTimeoutMs - 20);
    OnResponseTimeout(t.host);  // too early: still waiting
    EXPECT_EQ(t.host.session.rejectedReplies, 0);
    EXPECT_EQ(t.window.Period(control::kResponseTimer), 21);
    SendReadRequest(t.host);
    EXPECT_EQ(t.port.sent.size(), 2u);  // the cut reply still holds the line
    // At exactly the byte timeout the cut frame is rejected and the line is freed, but it still
    // counts as an answer.
    clock = lastByte + std::chrono::milliseconds(kDefaultByteTimeoutMs);
    OnResponseTimeout(t.host);
    EXPECT_EQ(t.host.session.rejectedReplies, 1);
    EXPECT_EQ(t.host.session.unansweredRequests, 0);  // it was an answer, if a broken one
    SendReadRequest(t.host);
    EXPECT_EQ(t.port.sent.size(), 3u);
}

TEST_F(Framing, ADamagedReplyFreesTheLineOnceItIsFollowedByTheFrameGap) {
    Bytes damaged = reply;
    // Flipping the lowest bit of a data byte keeps the frame's length but breaks its checksum.
    damaged[50] ^= 0x01;
    TimePoint clock = std::chrono::system_clock::from_time_t(1'700'000'000);
    // The fixture's request is timed out first, so the next send is the one the damaged reply
    // answers.
    OnResponseTimeout(t.host);
    t.host.now = [&clock] { return clock; };
    SendReadRequest(t.host);
    ASSERT_EQ(t.port.sent.size(), 2u);
    clock += std::chrono::milliseconds(20);
    Give(damaged);
    // Read right after delivery, this is when the line counts as quiet: one microsecond before it
    // the request is still held back and nothing is rejected, and at it both happen.
    const TimePoint afterGap = t.host.now();
    t.host.now = [&clock] { return clock; };
    clock = afterGap - std::chrono::microseconds(1);
    SendReadRequest(t.host);
    EXPECT_EQ(t.port.sent.size(), 2u);  // not yet quiet
    EXPECT_EQ(t.host.session.rejectedReplies, 0);
    clock = afterGap;
    SendReadRequest(t.host);
    EXPECT_EQ(t.host.session.rejectedReplies, 1);
    EXPECT_EQ(t.port.sent.size(), 3u);
}

// One way to spoil a reply with all registers zero: the byte at offset is overwritten with value,
// and what names the case.
struct Damage {
    const char* what;
    size_t offset;
    std::uint8_t value;
};

class RejectedReply : public Framing, public ::testing::WithParamInterface<Damage> {};

// A good reply fills the table first. The spoilt answer to the second request must leave the rows
// untouched and be counted once the next request finds the line quiet, and the good reply after it
// must still show 00000 in row 1.
TEST_P(RejectedReply, LeavesTheTableAsItWasAndIsCounted) {
    Give(reply);
    SendReadRequest(t.host);
    const auto before = t.window.rows;
    Bytes damaged = ReadReply(Registers{});
    damaged[GetParam().offset] = GetParam().value;
    Give(damaged);
    EXPECT_EQ(t.window.rows, before);
    SendReadRequest(t.host);  // the line has been quiet since: the damaged reply is over
    EXPECT_EQ(t.host.session.rejectedReplies, 1);
    EXPECT_EQ(t.port.sent.size(), 3u);
    Give(ReadReply(Registers{}));
    EXPECT_EQ(Title(1), "00000");
}

INSTANTIATE_TEST_SUITE_P(Framing, RejectedReply,
                         ::testing::Values(Damage{"checksum low byte", 103, 0x00},
                                           Damage{"checksum high byte", 104, 0x00}, Damage{"data byte", 50, 0x77},
                                           Damage{"function code", 1, 0x04}, Damage{"byte count", 2, 99}),
                         [](const auto& info) {
                             // Test names must consist of letters, digits and underscores, so each
                             // description's spaces become underscores.
                             std::string name = info.param.what;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

TEST_F(Framing, AFunctionOrCountChangeWithAMatchingChecksumIsStillRejected) {
    Bytes foreign = ReadReply(Registers{});
    foreign[1] = 0x04;  // read input registers: same shape, other table
    // Cutting to 103 bytes drops the old checksum, and a CRC-16 over the rest is appended low byte
    // first, so only the function code is wrong.
    foreign.resize(103);
    const auto crc = static_cast<std::uint32_t>(ModbusCrc16(foreign));
    foreign.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    foreign.push_back(static_cast<std::uint8_t>(crc >> 8));
    Give(foreign);
    SendReadRequest(t.host);
    EXPECT_TRUE(t.window.rows.empty());
    EXPECT_EQ(t.host.session.rejectedReplies, 1);
}

namespace {

// Bytes as a port hands them over: each piece in one call, all at one instant.
struct Arrivals {
    const char* name;
    std::vector<Bytes> pieces;
};

// Concatenates the pieces so that several frames can be handed over in one call.
Bytes Joined(const std::vector<Bytes>& pieces) {
    Bytes all;
    for (const Bytes& piece : pieces) all.insert(all.end(), piece.begin(), piece.end());
    return all;
}

Bytes Slice(const Bytes& bytes, size_t from, size_t to) {
    return Bytes(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(to));
}

// Five shapes of a single arrival, all built from the fixture's reply: whole, in two pieces, after
// its own 17-byte tail, followed by a second reply with register 10 changed, and cut after 60
// bytes.
std::vector<Arrivals> ArrivalCases() {
    const Bytes reply = ReadReply(Counting());
    Registers other = Counting();
    other[10] = 4321;
    const Bytes second = ReadReply(other);
    const Bytes stray = Slice(reply, reply.size() - 17, reply.size());
    return {
        {"WholeReply", {reply}},
        {"ReplyInTwoPieces", {Slice(reply, 0, 40), Slice(reply, 40, reply.size())}},
        {"StrayBytesThenTheReply", {Joined({stray, reply})}},
        {"TwoRepliesInOneArrival", {Joined({reply, second})}},
        {"ReplyCutShort", {Slice(reply, 0, 60)}},
    };
}

class OneArrival : public ::testing::TestWithParam<Arrivals> {
protected:
    // A fixed clock is set before connecting, so both hosts stamp every event at the same instant
    // and their states can be compared for equality.
    static void Start(TestHost& t, TimePoint at) {
        t.host.now = [at] { return at; };
        OnConnectClicked(t.host);
        SendReadRequest(t.host);
    }
};

}  // namespace

// An arrival handed over whole leaves the window and the session as its bytes
// one by one at the same instant would: only the clock is read less often.
TEST_P(OneArrival, IsHandledAsItsBytesOneByOne) {
    const TimePoint at = TimePoint(std::chrono::seconds(1'700'000'000));
    TestHost whole;
    TestHost single;
    Start(whole, at);
    Start(single, at);
    int clockReads = 0;
    // Only the whole-arrival host counts its clock reads; the per-byte host keeps the fixed clock
    // from Start.
    whole.host.now = [at, &clockReads] {
        ++clockReads;
        return at;
    };
    for (const Bytes& piece : GetParam().pieces) {
        OnBytesReceived(whole.host, piece);
        // The same bytes go to the second host one call per byte, piece by piece, so both see the
        // same order.
        for (std::uint8_t b : piece) OnByteReceived(single.host, b);
    }
    EXPECT_EQ(whole.window.rows, single.window.rows);
    EXPECT_EQ(whole.host.session.rejectedReplies, single.host.session.rejectedReplies);
    EXPECT_EQ(whole.host.session.collector.bytes, single.host.session.collector.bytes);
    // lastByteAt is kept in microseconds, so the fixed instant is compared through MicrosOf.
    EXPECT_EQ(whole.host.session.collector.lastByteAt, MicrosOf(at));
    EXPECT_EQ(whole.window.Period(control::kResponseTimer), single.window.Period(control::kResponseTimer));
    EXPECT_EQ(whole.window.Colour(control::kLamp), LampGreen);
    // Once to stamp each arrival, and whatever decoding a reply asks of it.
    EXPECT_LE(clockReads, static_cast<int>(GetParam().pieces.size()) + 4 * 2);
}

INSTANTIATE_TEST_SUITE_P(Framing, OneArrival, ::testing::ValuesIn(ArrivalCases()),
                         [](const auto& info) { return std::string(info.param.name); });
