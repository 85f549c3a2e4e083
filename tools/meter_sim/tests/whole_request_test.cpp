// When the meter answers a request as soon as it is in, and when it waits
// for the frame gap.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "raw_line.h"
#include "session.h"

namespace {

// The body is 11 bytes before with_crc adds the checksum: slave, function 0x10, start 0x0004,
// count 2, byte count 4, then values 0x000A and 0x0102.
Bytes write_two_registers(int slave) {
    return with_crc({static_cast<std::uint8_t>(slave), 0x10,  // write multiple registers
                     0x00, 0x04,                              // from 0004H
                     0x00, 0x02,                              // two registers
                     0x04,                                    // four bytes follow
                     0x00, 0x0A, 0x01, 0x02});
}

// a is taken by value, so the caller's bytes stay untouched.
Bytes joined(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct BurstCase {
    const char* name;
    Bytes burst;
    bool whole;
};

// Lets gtest print a failing parameter by its case name instead of its raw bytes.
void PrintTo(const BurstCase& c, std::ostream* os) { *os << c.name; }

class MeterSimWholeRequest : public testing::TestWithParam<BurstCase> {};

// Meters answer at addresses 1 and 3, so address 2 belongs to no meter here and address 0 is the
// broadcast form.
TEST_P(MeterSimWholeRequest, IsAnsweredAtOnceOnlyWhenWholeCheckedAndForAMeterHere) {
    Session s;
    s.meters.resize(2);
    s.meters[0].address = 1;
    s.meters[1].address = 3;
    EXPECT_EQ(request_is_whole(s, GetParam().burst), GetParam().whole);
}

// Trailing bytes, a second request or a text command in front each keep a burst from counting as
// whole, even when a valid request is inside.
const BurstCase kBursts[] = {
    {"Read", read_all_request(1), true},
    {"ReadOfTheSecond", read_all_request(3), true},
    {"WriteOne", write_request(3, 9, 1200), true},
    {"WriteSeveral", write_two_registers(1), true},
    {"WriteSeveralWithoutItsCount", cut(write_two_registers(1), 6), false},
    {"WriteSeveralCutShort", cut(write_two_registers(1), 12), false},
    {"ReadCutShort", cut(read_all_request(1), 7), false},
    {"BadChecksum", with_bad_crc(read_all_request(1)), false},
    {"ForAnotherSlave", read_all_request(2), false},
    {"ForAll", write_request(0, 9, 1200), false},
    {"FollowedByMore", joined(read_all_request(1), {0x55}), false},
    {"TwoRequests", joined(read_all_request(1), read_all_request(3)), false},
    {"AfterATextCommand", joined({'R', 'Q', 'M', 'B'}, read_all_request(1)), false},
    {"UnknownFunction", with_crc({0x01, 0x2B, 0x0E, 0x01, 0x00}), false},
    {"Nothing", {}, false},
};

// The case name becomes the test-name suffix, so each name must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Bursts, MeterSimWholeRequest, testing::ValuesIn(kBursts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
