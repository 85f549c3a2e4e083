/*
 * Checks the fault schedule. faults_for_reply picks the faults for the nth reply from a
 * FaultEvery, and describe_faults names them joined by '+'. foreign_address chooses the other
 * slave's address, and damage_reply rewrites a reply's bytes for the chosen faults. The cases
 * cover periods that coincide, a silent stretch, nothing configured, address wrapping, and the
 * order of foreign and bad-crc damage.
 */
#include <gtest/gtest.h>

#include "faults.h"

namespace {

TEST(MeterSimFaults, EachFaultHitsItsOwnMultiplesAndTheyCombine) {
    FaultEvery every;
    every.bad_crc = 2;
    every.extra = 3;
    every.silent = 5;
    // A reply gets each fault whose period divides its number. Reply 6 is a multiple of 2 and 3,
    // so it gets "bad-crc+extra". Reply 10 is a multiple of 2 and 5, so it gets "bad-crc+silent".
    // Replies 1 and 7 match none.
    const char* expected[] = {"ok", "bad-crc", "extra", "bad-crc",       "silent", "bad-crc+extra",
                              "ok", "bad-crc", "extra", "bad-crc+silent"};
    for (unsigned long n = 1; n <= 10; ++n) {
        EXPECT_EQ(describe_faults(faults_for_reply(every, n)), expected[n - 1]) << "reply " << n;
    }
}

TEST(MeterSimFaults, SilentStretchCoversItsRequestsOnlyAndMeetsTheOtherFaults) {
    FaultEvery every;
    every.silent_from = 3;
    every.silent_count = 3;
    every.silent = 4;  // reply 4 is in the stretch too: still one silent
    every.foreign = 2;
    every.unsolicited = 7;
    // The stretch covers replies 3, 4 and 5. Reply 8 is foreign as a multiple of 2 and silent as a
    // multiple of 4. Reply 7 is only unsolicited, and reply 9 matches nothing.
    const char* expected[] = {"ok",          "foreign",        "silent", "foreign+silent", "silent", "foreign",
                              "unsolicited", "foreign+silent", "ok"};
    for (unsigned long n = 1; n <= 9; ++n) {
        EXPECT_EQ(describe_faults(faults_for_reply(every, n)), expected[n - 1]) << "reply " << n;
    }
}

TEST(MeterSimFaults, NoneConfiguredLeavesEveryReplyAlone) {
    for (unsigned long n = 1; n <= 20; ++n) EXPECT_TRUE(faults_for_reply(FaultEvery{}, n).empty());
}

TEST(MeterSimFaults, ForeignAddressIsTheNextOneWrappingInsideTheValidRange) {
    // 247 is the highest valid slave address, so the next one wraps to 1 rather than to 248.
    const std::pair<int, int> cases[] = {{1, 2}, {5, 6}, {246, 247}, {247, 1}};
    for (auto [ours, foreign] : cases) EXPECT_EQ(foreign_address(ours), foreign) << "meter at " << ours;
}

TEST(MeterSimFaults, ForeignReplyKeepsAValidChecksumThatBadCrcStillSpoils) {
    // Read reply of one register from slave 1: value 0x1234.
    const std::vector<std::uint8_t> clean = {0x01, 0x03, 0x02, 0x12, 0x34, 0xB5, 0x33};
    std::vector<std::uint8_t> foreign = clean;
    damage_reply(foreign, {Fault::foreign}, 1);
    // The same reply from slave 2, CRC low byte first.
    EXPECT_EQ(foreign, (std::vector<std::uint8_t>{0x02, 0x03, 0x02, 0x12, 0x34, 0xF1, 0x33}));

    std::vector<std::uint8_t> spoilt = clean;
    // The foreign rewrite happens first and the checksum damage after it. The address is 2, and
    // only the last checksum byte differs from the clean foreign reply.
    damage_reply(spoilt, {Fault::foreign, Fault::bad_crc}, 1);
    EXPECT_EQ(spoilt[0], 0x02);
    EXPECT_NE(spoilt, foreign);
    EXPECT_EQ(std::vector<std::uint8_t>(spoilt.begin(), spoilt.end() - 1),
              std::vector<std::uint8_t>(foreign.begin(), foreign.end() - 1));
}

}  // namespace
