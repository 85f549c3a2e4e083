#include <gtest/gtest.h>

#include "faults.h"

namespace {

TEST(MeterSimFaults, EachFaultHitsItsOwnMultiplesAndTheyCombine)
{
    FaultEvery every;
    every.bad_crc = 2;
    every.extra = 3;
    every.silent = 5;
    const char* expected[] = {"ok", "bad-crc", "extra", "bad-crc", "silent", "bad-crc+extra",
                              "ok", "bad-crc", "extra", "bad-crc+silent"};
    for (unsigned long n = 1; n <= 10; ++n) {
        EXPECT_EQ(describe_faults(faults_for_reply(every, n)), expected[n - 1]) << "reply " << n;
    }
}

TEST(MeterSimFaults, NoneConfiguredLeavesEveryReplyAlone)
{
    for (unsigned long n = 1; n <= 20; ++n) EXPECT_TRUE(faults_for_reply(FaultEvery{}, n).empty());
}

}  // namespace
