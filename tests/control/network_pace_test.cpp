// The exchange on a network line: no pace to wait for, a fixed timeout.
#include <gtest/gtest.h>

#include <chrono>

#include "control/meter_exchange.h"
#include "tests/fakes/fake_serial_line.h"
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

}  // namespace
