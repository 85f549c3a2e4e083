// The exchange on a network line: no pace to wait for, a fixed timeout.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "control/meter_exchange.h"
#include "tests/fakes/fake_serial_line.h"
#include "tests/support/language_scope.h"
#include "tests/support/replies.h"

namespace {

ExchangeSettings OnTheNetwork(int retries) {
    ExchangeSettings settings{1, 2400, retries};
    settings.pace = LinePace::Network;
    return settings;
}

TEST(NetworkPace, EachUnansweredTryWaitsOneSecondWhateverTheBaudRate) {
    FakeSerialLine line;
    const ExchangeOutcome outcome = ReadRegisters(line, OnTheNetwork(2));
    EXPECT_EQ(outcome.status, ExitStatus::NoAnswer);
    EXPECT_EQ(line.now, std::chrono::seconds(3));
}

TEST(NetworkPace, AReplyArrivingByteByByteIsTakenWithoutRestingForTheWire) {
    FakeSerialLine line;
    line.chunk = 1;
    line.answers = {ReadReply(PackInUse())};
    const ExchangeOutcome outcome = ReadRegisters(line, OnTheNetwork(0));
    EXPECT_EQ(outcome.status, ExitStatus::Done);
    EXPECT_EQ(outcome.frame, ReadReply(PackInUse()));
    EXPECT_TRUE(line.rests.empty());
}

// Noise at full speed: far more bytes for one request than any meter sends.
Bytes Noise() { return Bytes(20'000, 0x55); }

TEST(NetworkPace, ALineThatSendsFarMoreThanAMeterEndsTheTryAsDamagedAndSaysSo) {
    const LanguageScope english(Language::English);
    struct Case {
        const char* name;
        std::vector<Bytes> answers;
        ExitStatus status;
        int damaged;
    };
    const Case cases[] = {
        {"noise on every try", {Noise(), Noise(), Noise()}, ExitStatus::OnlyDamaged, 3},
        {"noise, then the answer", {Noise(), ReadReply(PackInUse())}, ExitStatus::Done, 1},
    };
    for (const Case& c : cases) {
        FakeSerialLine line;
        line.chunk = 100;  // the noise keeps coming for twenty seconds
        line.answers.assign(c.answers.begin(), c.answers.end());
        const ExchangeOutcome outcome = ReadRegisters(line, OnTheNetwork(2));
        EXPECT_EQ(outcome.status, c.status) << c.name;
        EXPECT_EQ(outcome.counts.damaged, c.damaged) << c.name;
        EXPECT_EQ(outcome.counts.unanswered, 0) << c.name;
        // Each try ends once the noise passes what a meter could send, long before its timeout.
        EXPECT_LT(line.now, std::chrono::seconds(c.damaged) + std::chrono::milliseconds(500)) << c.name;
        if (c.status != ExitStatus::Done) {
            EXPECT_NE(outcome.problem.find("far more than a meter does"), std::string::npos) << outcome.problem;
        }
    }
}

TEST(NetworkPace, AClosedConnectionIsSaidAsOneNotAsASerialDevice) {
    const LanguageScope english(Language::English);
    FakeSerialLine line;
    line.lost = true;
    const ExchangeOutcome outcome = ReadRegisters(line, OnTheNetwork(0));
    EXPECT_EQ(outcome.status, ExitStatus::PortNotOpen);
    EXPECT_NE(outcome.problem.find("The connection closed"), std::string::npos) << outcome.problem;
}

}  // namespace
