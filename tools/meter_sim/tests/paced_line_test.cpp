// Replies on the line at the baud rate's pace, seen from the host's end.
// Only lower bounds on time: a busy machine can make bytes late, never early.

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "raw_line.h"
#include "sim_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

struct WireCase {
    const char* baud;
    nanoseconds reply_time;  // 105 bytes of 10 bits
};

void PrintTo(const WireCase& c, std::ostream* os) { *os << c.baud; }

class MeterSimPacedReply : public RawFixture, public testing::WithParamInterface<WireCase> {};

TEST_P(MeterSimPacedReply, TakesAtLeastItsWireTimeToArrive) {
    start_sim({"--freeze", "--baud", GetParam().baud});
    open_line();
    const Clock::time_point sent = Clock::now();
    send_bytes(fd, read_all_request(1));
    std::optional<Bytes> reply = read_bytes(fd, 105);
    const Clock::duration took = Clock::now() - sent;
    ASSERT_TRUE(reply);
    EXPECT_TRUE(crc_ok(*reply));
    EXPECT_GE(took, GetParam().reply_time);
}

INSTANTIATE_TEST_SUITE_P(Rates, MeterSimPacedReply,
                         testing::Values(WireCase{"2400", nanoseconds(437'500'000)},
                                         WireCase{"9600", nanoseconds(109'375'000)}),
                         [](const auto& info) { return "At" + std::string(info.param.baud); });

using MeterSimPacing = RawFixture;

TEST_F(MeterSimPacing, WithoutPacingTheWholeReplyIsThereWithItsFirstByte) {
    start_sim({"--freeze", "--baud", "2400", "--no-pacing"});
    open_line();
    send_bytes(fd, read_all_request(1));
    std::optional<Bytes> first = read_bytes(fd, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size() + read_waiting(fd).size(), 105u);
}

TEST_F(MeterSimPacing, ARequestSentDuringAReplyIsAnsweredAfterIt) {
    start_sim({"--freeze", "--baud", "2400"});
    open_line();
    send_bytes(fd, read_all_request(1));
    std::optional<Bytes> reply = read_bytes(fd, 1);  // the reply has begun
    ASSERT_TRUE(reply);
    // The end marker of send_and_collect is itself a request, sent now.
    std::optional<Bytes> rest = send_and_collect(fd, {});
    ASSERT_TRUE(rest) << "the request sent during the reply got no answer";
    reply->insert(reply->end(), rest->begin(), rest->end());
    ASSERT_EQ(reply->size(), 105u);
    EXPECT_TRUE(crc_ok(*reply));
}

TEST_F(MeterSimPacing, StoppingInTheMiddleOfAReplyStillSendsAllOfIt) {
    // A serial device keeps what was written after the meter closes it; a
    // pseudo-terminal's master stands in for the host's adapter.
    int host = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(host, 0);
    ASSERT_EQ(grantpt(host), 0);
    ASSERT_EQ(unlockpt(host), 0);
    sim = spawn_sim({"--device", ptsname(host), "--baud", "1200", "--freeze"});
    ASSERT_TRUE(wait_for_ready_line(sim, 5000)) << sim.err_text;

    send_bytes(host, read_all_request(1));
    std::optional<Bytes> reply = read_bytes(host, 1);
    ASSERT_TRUE(reply);
    EXPECT_EQ(stop_sim(sim, SIGTERM, 3000), 0);
    std::optional<Bytes> rest = read_bytes(host, 104);
    ASSERT_TRUE(rest);
    reply->insert(reply->end(), rest->begin(), rest->end());
    EXPECT_TRUE(crc_ok(*reply));
    close(host);
}

}  // namespace
