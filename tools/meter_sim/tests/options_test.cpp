/*
 * Checks how parse_options turns a command line into Options or into an error text. One test
 * passes every option at once and reads each field back, one covers several slaves on a TCP
 * listener, and one shows the default for pacing. A table of bad command lines then checks that
 * each is refused with an error naming the option or rule at fault. Every test goes through the
 * single parse_options call and looks only at ParsedOptions.error and ParsedOptions.options.
 */
#include <gtest/gtest.h>

#include "options.h"

namespace {

// Each value differs from its neighbours (2 to 12, then 250), so a value stored in the wrong fault
// field shows up as a mismatch.
TEST(MeterSimOptions, FullCommandLineIsUnderstood) {
    ParsedOptions p = parse_options({"--link",   "/tmp/m",
                                     "--baud",   "115200",
                                     "--slave",  "12",
                                     "--seed",   "7",
                                     "--freeze", "--trace",
                                     "/tmp/t",   "--bad-crc",
                                     "2",        "--exception",
                                     "3",        "--short",
                                     "4",        "--silent",
                                     "5",        "--gaps",
                                     "6",        "--extra",
                                     "7",        "--foreign",
                                     "8",        "--unsolicited",
                                     "9",        "--silent-from",
                                     "10",       "--silent-count",
                                     "11",       "--stall",
                                     "12",       "--stall-ms",
                                     "250",      "--no-pacing"});
    // An empty error is how the parser reports success; the fields are only checked once that
    // holds.
    ASSERT_EQ(p.error, "");
    const Options& o = p.options;
    EXPECT_EQ(o.link, "/tmp/m");
    EXPECT_EQ(o.baud, 115200u);
    // A single --slave gives a list of one address, the same field --slaves fills.
    EXPECT_EQ(o.slaves, std::vector<int>{12});
    EXPECT_EQ(o.seed, 7u);
    EXPECT_TRUE(o.freeze);
    EXPECT_EQ(o.trace, "/tmp/t");
    EXPECT_EQ(o.faults.bad_crc, 2u);
    EXPECT_EQ(o.faults.exception, 3u);
    EXPECT_EQ(o.faults.short_reply, 4u);
    EXPECT_EQ(o.faults.silent, 5u);
    EXPECT_EQ(o.faults.gaps, 6u);
    EXPECT_EQ(o.faults.extra, 7u);
    EXPECT_EQ(o.faults.foreign, 8u);
    EXPECT_EQ(o.faults.unsolicited, 9u);
    EXPECT_EQ(o.faults.silent_from, 10u);
    EXPECT_EQ(o.faults.silent_count, 11u);
    EXPECT_EQ(o.faults.stall, 12u);
    EXPECT_EQ(o.faults.stall_ms, 250u);
    // --no-pacing takes no value and only switches pacing off.
    EXPECT_FALSE(o.pacing);
}

// The listen address is kept exactly as given, port 0 included, and the slave list keeps the order
// written, 3,1,2, without sorting.
TEST(MeterSimOptions, SeveralSlavesOnATcpPort) {
    ParsedOptions p =
        parse_options({"--modbus-tcp", "[::1]:0", "--slaves", "3,1,2", "--silent-slave", "2", "--drop-after", "5"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.listen, "[::1]:0");
    // Asking for Modbus TCP also selects MBAP framing.
    EXPECT_EQ(p.options.framing, Framing::mbap);
    EXPECT_EQ(p.options.slaves, (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(p.options.silent_slaves, std::vector<int>{2});
    EXPECT_EQ(p.options.drop_after, 5u);
}

// Pacing is on whenever --no-pacing is absent.
TEST(MeterSimOptions, PacedUnlessAskedNotToBe) {
    ParsedOptions p = parse_options({"--link", "/tmp/m"});
    ASSERT_EQ(p.error, "");
    EXPECT_TRUE(p.options.pacing);
}

// One refused command line: its name labels the test, and mentions is a piece of text that must
// appear somewhere in the error.
struct BadLine {
    const char* name;
    std::vector<std::string> args;
    const char* mentions;  // the error must point at this
};

// Lets gtest print a case by its short name instead of dumping the argument vector.
void PrintTo(const BadLine& line, std::ostream* os) { *os << line.name; }

class MeterSimBadOptions : public testing::TestWithParam<BadLine> {};

TEST_P(MeterSimBadOptions, AreRejectedWithAHint) {
    ParsedOptions p = parse_options(GetParam().args);
    // A substring check, so the error may say more than the hint; the full error is printed when
    // the hint is missing.
    EXPECT_NE(p.error.find(GetParam().mentions), std::string::npos) << p.error;
}

// The refusals cover slave addresses outside 1 to 247, rates other than known baud values, fault
// periods of zero or below, options that only work in pairs (--silent-from with --silent-count,
// --stall with --stall-ms), a duplicated or empty entry in --slaves, --drop-after without a TCP
// listener, and --trace with more than one meter.
INSTANTIATE_TEST_SUITE_P(
    Table, MeterSimBadOptions,
    testing::Values(BadLine{"NoLine", {}, "--link"},
                    BadLine{"TwoLines", {"--link", "/a", "--device", "/dev/ttyS0"}, "only one"},
                    BadLine{"SlaveZero", {"--link", "/a", "--slave", "0"}, "--slave"},
                    BadLine{"SlaveTooHigh", {"--link", "/a", "--slave", "248"}, "--slave"},
                    BadLine{"SlaveNotANumber", {"--link", "/a", "--slave", "4x"}, "--slave"},
                    BadLine{"OddBaud", {"--link", "/a", "--baud", "9601"}, "--baud"},
                    BadLine{"FaultEveryZero", {"--link", "/a", "--silent", "0"}, "--silent"},
                    BadLine{"FaultNegative", {"--link", "/a", "--gaps", "-1"}, "--gaps"},
                    BadLine{"ForeignEveryZero", {"--link", "/a", "--foreign", "0"}, "--foreign"},
                    BadLine{"SilentFromAlone", {"--link", "/a", "--silent-from", "3"}, "--silent-count"},
                    BadLine{"SilentCountAlone", {"--link", "/a", "--silent-count", "3"}, "--silent-from"},
                    BadLine{"StallWithoutItsPause", {"--link", "/a", "--stall", "3"}, "--stall-ms"},
                    BadLine{"StallPauseAlone", {"--link", "/a", "--stall-ms", "100"}, "--stall and"},
                    BadLine{"PacingTakesNoValue", {"--link", "/a", "--no-pacing", "yes"}, "yes"},
                    BadLine{"MissingValue", {"--link", "/a", "--extra"}, "--extra needs a value"},
                    BadLine{"UnknownOption", {"--link", "/a", "--frozen"}, "unknown option --frozen"},
                    BadLine{"StrayWord", {"--link", "/a", "stray"}, "stray"},
                    BadLine{"LinkAndTcp", {"--link", "/a", "--tcp", "127.0.0.1:0"}, "only one"},
                    BadLine{"SlaveTwice", {"--link", "/a", "--slaves", "1,2,1"}, "each once"},
                    BadLine{"SlavesWithGap", {"--link", "/a", "--slaves", "1,,2"}, "--slaves"},
                    BadLine{"SilentSlaveNotThere",
                            {"--link", "/a", "--slaves", "1,2", "--silent-slave", "3"},
                            "not one of the meters"},
                    BadLine{"DropAfterOnSerial", {"--link", "/a", "--drop-after", "3"}, "--tcp"},
                    BadLine{"TraceOfSeveral", {"--link", "/a", "--slaves", "1,2", "--trace", "/t"}, "one meter"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
