// What the trend window, the recorder and the traffic list are told about the line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "control/connection.h"
#include "control/register_editing.h"
#include "interfaces/control_names.h"
#include "tests/fakes/user_actions.h"

namespace {

using ::testing::ElementsAre;

// Records what the listeners were told: each sent, received or unanswered call as one text in call
// order, and the raw register 3 of the last shown reply, -1 until one is shown.
struct Heard {
    std::vector<std::string> events;  // in order: "sent 01 03 ...", "received Good 105", ...
    int shownRegister3 = -1;
};

// Upper-case two-digit hex with single spaces between, so {0x01, 0xC4} gives "01 C4" and an empty
// span an empty string.
std::string Hex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t b : bytes) {
        if (!text.empty()) text += ' ';
        text += kDigits[b / 16];
        text += kDigits[b % 16];
    }
    return text;
}

// "?" is reached only for a verdict value outside the listed cases.
const char* Name(ReplyVerdict verdict) {
    switch (verdict) {
        case ReplyVerdict::Good:
            return "Good";
        case ReplyVerdict::Damaged:
            return "Damaged";
        case ReplyVerdict::WrongFunction:
            return "WrongFunction";
        case ReplyVerdict::ForeignAddress:
            return "ForeignAddress";
        case ReplyVerdict::Exception:
            return "Exception";
        case ReplyVerdict::Unasked:
            return "Unasked";
    }
    return "?";
}

class Listening : public ::testing::Test {
protected:
    Listening() {
        LineListeners& l = t.host.listeners;
        // Each lambda captures this and writes into heard, a member of the same fixture; they are
        // installed before Connect.
        l.sent = [this](TimePoint, std::span<const std::uint8_t> b) { heard.events.push_back("sent " + Hex(b)); };
        l.received = [this](TimePoint, std::span<const std::uint8_t> b, ReplyVerdict v) {
            heard.events.push_back(std::string("received ") + Name(v) + " " + std::to_string(b.size()));
        };
        l.unanswered = [this](TimePoint) { heard.events.push_back("unanswered"); };
        // Only register 3's raw value is kept from a shown reply.
        l.shown = [this](TimePoint, const DecodedReply& r) { heard.shownRegister3 = r.rows[3].raw; };
        Connect(t);
    }
    TestHost t;
    Heard heard;
};

}  // namespace

TEST_F(Listening, HearsRequestsRepliesAndTheirVerdicts) {
    Registers registers{};
    registers[3] = 5181;
    SendReadRequest(t.host);
    Deliver(t.host, ReadReply(registers));
    Deliver(t.host, ReadReply(registers, 2));  // another meter, no request out
    SendReadRequest(t.host);
    Deliver(t.host, ReadReply(registers, 2));
    // The read request asks address 1, function 3, from register 0 for 0x32 = 50 registers, and
    // ends in its CRC C4 1F. Its reply is 1 + 1 + 1 + 50 × 2 + 2 = 105 bytes. The reply with no
    // request out is Unasked, and the one from address 2 to a request is ForeignAddress.
    EXPECT_THAT(heard.events, ElementsAre("sent 01 03 00 00 00 32 C4 1F", "received Good 105", "received Unasked 105",
                                          "sent 01 03 00 00 00 32 C4 1F", "received ForeignAddress 105"));
    EXPECT_EQ(heard.shownRegister3, 5181);
}

TEST_F(Listening, AnExceptionReplyIsToldWhenTheNextRequestDropsIt) {
    SendReadRequest(t.host);
    Deliver(t.host, {0x01,    // address
                     0x83,    // function 3 with the exception bit
                     0x02,    // illegal data address
                     0xC0,    // checksum, low byte
                     0xF1});  // checksum, high byte
    // No unanswered event follows this timeout, since an answer did arrive; the exception is
    // reported with its 5 bytes.
    OnResponseTimeout(t.host);
    SendReadRequest(t.host);
    EXPECT_THAT(heard.events,
                ElementsAre("sent 01 03 00 00 00 32 C4 1F", "received Exception 5", "sent 01 03 00 00 00 32 C4 1F"));
}

TEST_F(Listening, HearsTimeoutsTextCommandsAndWritesButNeverThePassword) {
    OnModeSwitchClicked(t.host);
    OnResponseTimeout(t.host);
    t.window.SetContent(control::kPasswordBox, "3851");
    OnSendPasswordClicked(t.host);
    // The mode switch's text command is heard, then its timeout as unanswered. The password
    // command is heard with its last four bytes as 2A, not the digits typed, and a read request
    // follows it.
    EXPECT_THAT(heard.events, ElementsAre("sent 52 51 4D 42", "unanswered", "sent 70 77 64 3D 2A 2A 2A 2A",
                                          "sent 01 03 00 00 00 32 C4 1F"));
}
