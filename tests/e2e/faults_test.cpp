// A meter whose every third reply goes wrong on the line, polled by
// auto-refresh: the table only ever shows whole replies, and the next good
// reply after a bad one shows again.
#include <algorithm>
#include <gtest/gtest.h>

#include "interfaces/control_names.h"
#include "tests/e2e/end_to_end_fixture.h"

namespace {

struct FaultCase {
    const char* option;
    const char* interval;  // seconds between polls
    bool ignored;          // the program counts the reply as ignored
    bool silent;           // no byte comes back: the next poll waits out the response timeout
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.option; }

constexpr FaultCase kFaults[] = {
    {"--bad-crc", "0.2", true, false},
    {"--exception", "0.2", true, false},
    {"--short", "0.2", true, false},
    // Nothing arrives, so there is nothing to count; and connecting again starts the count afresh.
    {"--silent", "0.2", false, true},
    // Not damage: the whole reply comes, only slowly, over more than 0.1 s,
    // which a poll must not cut into.
    {"--gaps", "0.5", false, false},
    {"--extra", "0.2", true, false},
};

bool Contains(const std::vector<RegisterValues>& tables, const RegisterValues& table) {
    return std::find(tables.begin(), tables.end(), table) != tables.end();
}

std::string Listed(const RegisterValues& table) {
    std::string text;
    for (const std::uint16_t value : table) text += " " + std::to_string(value);
    return text;
}

class EndToEndFaults : public EndToEndTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(EndToEndFaults, NoDamagedReplyIsShownAndTheNextGoodOneIs) {
    const FaultCase& c = GetParam();
    StartMeter({c.option, "3"});
    StartProgram();
    Connect();
    TurnOnAutoRefresh(c.interval);

    int faultsPassed = 0;
    for (const unsigned long faulted : {3ul, 6ul}) {
        SCOPED_TRACE("reply " + std::to_string(faulted));
        ASSERT_TRUE(WaitFor([&] { return Replies().size() >= faulted; }));
        ASSERT_EQ(Reply(faulted).faults, c.option + 2);
        if (c.silent) {
            // The lamp stays red and says so until the response timeout lets the next poll out.
            EXPECT_EQ(window().Colour(control::kLamp), LampRed);
            ASSERT_TRUE(WaitFor([&] { return LampToolTip().find("not answering") != std::string::npos; }))
                << LampToolTip();
        }
        ASSERT_TRUE(WaitFor([&] { return TableShows(faulted + 1); })) << "rejected " << RejectedReplies();
        ++faultsPassed;
        EXPECT_EQ(RejectedReplies(), c.ignored ? faultsPassed : 0);
    }

    std::vector<RegisterValues> whole;
    for (const TracedReply& reply : Replies()) {
        if (CarriesWholeReply(reply)) whole.push_back(reply.values);
    }
    for (const TracedReply& reply : Replies()) {
        ASSERT_TRUE(CarriesWholeReply(reply) || !Contains(whole, reply.values))
            << "reply " << reply.n << " repeats a good one; the test could not tell them apart";
    }
    for (const RegisterValues& shown : seen_) {
        EXPECT_TRUE(Contains(whole, shown)) << "shown, but no whole reply carried it:" << Listed(shown);
    }
    // Gaps and stray bytes after the reply leave the reply itself good to show.
    EXPECT_TRUE(!CarriesWholeReply(Reply(3)) || Contains(seen_, Reply(3).values)) << "reply 3 was never shown";
}

INSTANTIATE_TEST_SUITE_P(EveryThirdReply, EndToEndFaults, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                             std::string name = info.param.option + 2;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
