/*
 * Checks how the watch command's --interval, --duration, --count and --port values are read from
 * text. Each parser returns an empty optional when it refuses a value and writes the reason into
 * the problem string. The cases pin the ranges and the rule that the whole text must be a plain
 * decimal number.
 */
#include "control/watch_limits.h"

#include <gtest/gtest.h>

#include <string>

#include "messages/language.h"

namespace {

class WatchLimitsTest : public ::testing::Test {
protected:
    // English is chosen before each test because the problem texts are compared word for word.
    void SetUp() override { UseLanguage(Language::English); }
};

TEST_F(WatchLimitsTest, TakesOnlyFiniteNumbersInsideEachRange) {
    struct Case {
        const char* text;
        bool interval, duration, count;
    };
    // A value such as 0.01 passes interval and duration but not count, which takes whole numbers
    // only; 1e308 is finite but beyond every range; a leading space, a suffix or a hex prefix is
    // refused, so only the bare number is read.
    for (const Case& c : {
             Case{"1", true, true, true},
             Case{"0.01", true, true, false},
             Case{"86400", true, true, true},
             Case{"0.009", false, true, false},
             Case{"86400.5", false, true, false},
             Case{"0", false, false, false},
             Case{"-1", false, false, false},
             Case{"nan", false, false, false},
             Case{"inf", false, false, false},
             Case{"-inf", false, false, false},
             Case{"1e308", false, false, false},
             Case{"1e400", false, false, false},
             Case{"315360000", false, true, true},  // ten years
             Case{"315360001", false, false, true},
             Case{"2147483648", false, false, true},  // 2^31
             Case{"2147483649", false, false, false},
             Case{"99999999999999999999", false, false, false},
             Case{"", false, false, false},
             Case{"5s", false, false, false},
             Case{" 5", false, false, false},
             Case{"0x10", false, false, false},
         }) {
        std::string problem;
        EXPECT_EQ(IntervalOfText(c.text, problem).has_value(), c.interval) << "--interval " << c.text;
        EXPECT_EQ(DurationOfText(c.text, problem).has_value(), c.duration) << "--duration " << c.text;
        EXPECT_EQ(CountOfText(c.text, problem).has_value(), c.count) << "--count " << c.text;
    }
}

TEST_F(WatchLimitsTest, ARefusalGivesTheRangeInPlainWords) {
    std::string problem;
    EXPECT_FALSE(IntervalOfText("0", problem));
    EXPECT_EQ(problem, "--interval takes 0.01 to 86400 seconds, not \"0\".");
    EXPECT_FALSE(DurationOfText("nan", problem));
    EXPECT_NE(problem.find("up to 315360000 seconds (10 years)"), std::string::npos) << problem;
    EXPECT_FALSE(CountOfText("0", problem));
    EXPECT_NE(problem.find("1 to 2147483648"), std::string::npos) << problem;
    // The accepted value comes back unchanged as 0.05.
    EXPECT_DOUBLE_EQ(*IntervalOfText("0.05", problem), 0.05);
}

TEST_F(WatchLimitsTest, ComPortsAreNumberedOneTo256AndOtherNamesAreDevices) {
    struct Case {
        const char* port;
        PortKind kind;
        int number;
    };
    // COM with digits only, in either case, counts as a numbered port; digits outside 1 to 256,
    // however long, give BadCom with number 0; COM alone or with trailing letters is taken as a
    // device name.
    for (const Case& c : {
             Case{"COM1", PortKind::Com, 1},
             Case{"com256", PortKind::Com, 256},
             Case{"COM0", PortKind::BadCom, 0},
             Case{"COM257", PortKind::BadCom, 0},
             Case{"COM4294967297", PortKind::BadCom, 0},  // not COM1 by a cut to 32 bits
             Case{"COM99999999999999999999", PortKind::BadCom, 0},
             Case{"COM", PortKind::Device, 0},
             Case{"COM3x", PortKind::Device, 0},
             Case{"/dev/ttyUSB0", PortKind::Device, 0},
             Case{"", PortKind::Empty, 0},
         }) {
        const PortName name = PortNameOf(c.port);
        EXPECT_EQ(name.kind, c.kind) << c.port;
        EXPECT_EQ(name.comNumber, c.number) << c.port;
    }
    EXPECT_EQ(PortProblem("COM4294967297"), "--port COM4294967297: COM ports are numbered 1 to 256.");
    EXPECT_NE(PortProblem("").find("--port is empty"), std::string::npos);
    // A valid name gives an empty problem.
    EXPECT_EQ(PortProblem("COM3"), "");
}

}  // namespace
