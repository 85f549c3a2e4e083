#include "control/response_framing.h"

#include <gtest/gtest.h>

#include "interfaces/control_names.h"
#include "control/connection.h"
#include "link/request_frames.h"
#include "tests/fakes/test_host.h"
#include "tests/support/frames.h"
#include "tests/support/replies.h"

namespace {

Registers Counting() {
    Registers r{};
    for (size_t i = 0; i < r.size(); ++i) r[i] = static_cast<std::uint16_t>(i * 3);
    r[2] = 0;  // plain format register: no sign, no decimal places
    return r;
}

// Connected, with a read request to slave address 1 out.
class Framing : public ::testing::Test {
protected:
    Framing() {
        OnConnectClicked(t.host);
        SendReadRequest(t.host);
    }
    TestHost t;
    Bytes reply = ReadReply(Counting());

    std::string Buffer() const { return t.window.Content(control::kReceiveBuffer); }
    std::string Title(int row) const { return t.window.rows.at(static_cast<size_t>(row))[0]; }
    void Give(const Bytes& bytes) { Deliver(t.host, bytes); }
};

}  // namespace

TEST_F(Framing, TheHundredAndFifthByteCompletesAndDecodesTheReply) {
    Give(Bytes(reply.begin(), reply.end() - 1));
    EXPECT_EQ(t.link().byteCount, 104);
    ASSERT_FALSE(Buffer().empty());
    EXPECT_EQ(Buffer().back(), ',');
    EXPECT_TRUE(t.window.rows.empty());

    Give({reply.back()});
    EXPECT_EQ(t.window.rows.size(), 50u);
    EXPECT_EQ(Title(1), "00003");
    EXPECT_EQ(Title(49), "00147");
    EXPECT_EQ(Buffer(), "");
    EXPECT_EQ(t.link().byteCount, 0);
    EXPECT_EQ(t.link().frameReady, 0);
    EXPECT_EQ(t.link().rejectedReplies, 0);
}

TEST_F(Framing, BytesAreKeptAsDecimalTextsJoinedByCommas) {
    Give({0, 255, 7});
    EXPECT_EQ(Buffer(), "0,255,7,");
    EXPECT_EQ(t.link().byteCount, 3);
}

TEST_F(Framing, EveryByteTurnsTheLampGreen) {
    t.window.SetColour(control::kLamp, LampRed);
    Give({0x01});
    EXPECT_EQ(t.window.Colour(control::kLamp), LampGreen);
}

TEST_F(Framing, ByteAfterAReplyStartsTheNextCount) {
    Bytes stream = reply;
    stream.push_back(0x01);
    Give(stream);
    EXPECT_EQ(t.window.rows.size(), 50u);
    EXPECT_EQ(Buffer(), "1,");
    EXPECT_EQ(t.link().byteCount, 1);
}

TEST_F(Framing, OfTwoRepliesBackToBackOnlyTheAnswerToTheRequestIsShown) {
    Registers second = Counting();
    second[10] = 4321;
    Give(reply);
    EXPECT_EQ(Title(10), "00030");
    Give(ReadReply(second));
    EXPECT_EQ(Title(10), "00030");
    EXPECT_EQ(t.link().rejectedReplies, 1);
    EXPECT_EQ(t.window.rows.size(), 50u);
    EXPECT_EQ(Buffer(), "");
}

TEST_F(Framing, AReplyArrivingInPiecesIsOneFrame) {
    Give(Bytes(reply.begin(), reply.begin() + 40));
    Give(Bytes(reply.begin() + 40, reply.end()));
    EXPECT_EQ(t.window.rows.size(), 50u);
    EXPECT_EQ(t.link().rejectedReplies, 0);
}

TEST_F(Framing, WhilePausedBytesOnlyTurnTheLampGreen) {
    Give({9, 9});
    t.link().receivePaused = 1;
    for (std::uint8_t b : kWrite100ToRegister4) {  // the meter echoes a write as its answer
        t.window.SetColour(control::kLamp, LampRed);
        OnByteReceived(t.host, b);
        EXPECT_EQ(t.window.Colour(control::kLamp), LampGreen);
    }
    EXPECT_EQ(Buffer(), "9,9,");
    EXPECT_EQ(t.link().byteCount, 2);
    EXPECT_EQ(t.link().frameReady, 0);
}

TEST_F(Framing, StaleEntriesLeftInFrontSpoilTheNextReply) {
    Give({1, 2, 3});
    t.link().byteCount = 0;  // as the mode switch leaves it: count reset, entries kept
    Give(reply);
    // The first 105 pieces are the 3 stale bytes and 102 of the reply: not a valid answer.
    EXPECT_TRUE(t.window.rows.empty());
    EXPECT_EQ(t.link().rejectedReplies, 1);
    EXPECT_EQ(Buffer(), "");
}

TEST_F(Framing, AReadRequestDiscardsAnUnfinishedReply) {
    Give(kIllegalAddressException);
    EXPECT_EQ(t.link().byteCount, 5);
    OnResponseTimeout(t.host);  // the rest never comes
    SendReadRequest(t.host);
    EXPECT_EQ(Buffer(), "");
    Give(reply);
    EXPECT_EQ(t.window.rows.size(), 50u);
    EXPECT_EQ(t.link().rejectedReplies, 1);  // the exception reply, dropped unfinished
}

struct Damage {
    const char* what;
    size_t offset;
    std::uint8_t value;
};

class RejectedReply : public Framing, public ::testing::WithParamInterface<Damage> {};

TEST_P(RejectedReply, LeavesTheTableAsItWasAndIsCounted) {
    Give(reply);
    SendReadRequest(t.host);
    const auto before = t.window.rows;
    Bytes damaged = ReadReply(Registers{});
    damaged[GetParam().offset] = GetParam().value;
    Give(damaged);
    EXPECT_EQ(t.window.rows, before);
    EXPECT_EQ(t.link().rejectedReplies, 1);
    EXPECT_EQ(Buffer(), "");
    EXPECT_EQ(t.link().frameReady, 0);
    EXPECT_EQ(t.link().byteCount, 0);
    SendReadRequest(t.host);
    Give(ReadReply(Registers{}));
    EXPECT_EQ(Title(1), "00000");
}

INSTANTIATE_TEST_SUITE_P(Framing, RejectedReply,
                         ::testing::Values(Damage{"checksum low byte", 103, 0x00},
                                           Damage{"checksum high byte", 104, 0x00}, Damage{"data byte", 50, 0x77},
                                           Damage{"function code", 1, 0x04}, Damage{"byte count", 2, 99}),
                         [](const auto& info) {
                             std::string name = info.param.what;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

TEST_F(Framing, AFunctionOrCountChangeWithAMatchingChecksumIsStillRejected) {
    Bytes foreign = ReadReply(Registers{});
    foreign[1] = 0x04;  // read input registers: same shape, other table
    foreign.resize(103);
    const auto crc = static_cast<std::uint32_t>(ModbusCrc16(foreign));
    foreign.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    foreign.push_back(static_cast<std::uint8_t>(crc >> 8));
    Give(foreign);
    EXPECT_TRUE(t.window.rows.empty());
    EXPECT_EQ(t.link().rejectedReplies, 1);
}
