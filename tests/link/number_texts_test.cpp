/*
 * Pins down how numbers are written and read as text: integers in decimal and upper-case hex with
 * no padding, fixed-point values built from a scaled integer and a count of decimals, and
 * two-digit fields. It also checks strict parsers that give no value for anything but an optional
 * minus and digits, or plain decimals for floats.
 */
#include "link/number_texts.h"

#include <gtest/gtest.h>

#include <limits>

TEST(NumberTexts, DecimalAndHexTextsHaveNoLeadingZerosOrGrouping) {
    EXPECT_EQ(DecimalText(0), "0");
    EXPECT_EQ(DecimalText(-1), "-1");
    EXPECT_EQ(DecimalText(65535), "65535");
    EXPECT_EQ(DecimalText(1234567), "1234567");
    EXPECT_EQ(HexText(0), "0");
    EXPECT_EQ(HexText(10), "A");
    EXPECT_EQ(HexText(0x31), "31");
    EXPECT_EQ(HexText(0xD2), "D2");
}

TEST(NumberTexts, FixedTextPadsWithZerosBeforeThePoint) {
    struct Case {
        long long m;
        int n;
        const char* text;
    } cases[] = {
        {5, 2, "0.05"},     {0, 1, "0.0"},    {1234, 2, "12.34"},   {150, 1, "15.0"},
        {2000, 1, "200.0"}, {1, 4, "0.0001"}, {12345, 4, "1.2345"}, {65535, 3, "65.535"},
    };
    // Each case is a scaled integer m with n decimals. m is padded with zeros to at least n+1
    // digits before the point goes in. So 5 with 2 becomes 005 and then 0.05, while 150 with 1
    // keeps its trailing zero as 15.0.
    for (const Case& c : cases) EXPECT_EQ(FixedText(c.m, c.n), c.text) << c.m << " with " << c.n;
}

TEST(NumberTexts, TwoDigitTextPadsOneDigitOnly) {
    EXPECT_EQ(TwoDigitText(0), "00");
    EXPECT_EQ(TwoDigitText(7), "07");
    EXPECT_EQ(TwoDigitText(12), "12");
    EXPECT_EQ(TwoDigitText(123), "123") << "hours of a long run go past 99";
}

TEST(NumberTexts, IntegerOfTextAcceptsOnlyAnOptionalMinusAndDigits) {
    EXPECT_EQ(IntegerOfText(""), 0);
    EXPECT_EQ(IntegerOfText("   "), 0);
    EXPECT_EQ(IntegerOfText("00123"), 123);
    EXPECT_EQ(IntegerOfText(" 42 "), 42);
    EXPECT_EQ(IntegerOfText("-5"), -5);
    // A plus sign, a point, inner spaces, a base prefix, a trailing letter or a doubled minus each
    // give no value. Surrounding spaces are trimmed, and an all-blank text reads as 0.
    for (const char* bad : {"abc", "12.5", "1 2", "-", "+3", "0x10", "3a", "--1"}) {
        EXPECT_FALSE(IntegerOfText(bad).has_value()) << bad;
    }
}

TEST(NumberTexts, IntegerOfTextHoldsOverlongNumbersAtTheEndsOfTheRange) {
    constexpr long long kMax = std::numeric_limits<long long>::max();
    // Digits past the range saturate rather than fail. The negative end stops at minus the
    // maximum, which is one above the lowest long long.
    EXPECT_EQ(IntegerOfText("99999999999999999999999999"), kMax);
    EXPECT_EQ(IntegerOfText("-99999999999999999999999999"), -kMax);
    EXPECT_EQ(IntegerOfText("9223372036854775807"), kMax);
    // NumberOfText reads an unreadable text as 0 where IntegerOfText gives no value.
    EXPECT_EQ(NumberOfText("junk"), 0);
}

TEST(NumberTexts, FloatOfTextReadsPlainDecimalsOnly) {
    EXPECT_EQ(FloatOfText(""), 0.0);
    EXPECT_EQ(FloatOfText("3"), 3.0);
    EXPECT_EQ(FloatOfText("0.5"), 0.5);
    EXPECT_EQ(FloatOfText(".5"), 0.5);
    EXPECT_EQ(FloatOfText("-2"), -2.0);
    for (const char* bad : {"abc", "1e3", "inf", "nan", "1.2.3", "-", ".", "1,5"}) {
        EXPECT_FALSE(FloatOfText(bad).has_value()) << bad;
    }
    // Four hundred nines overflow a double; the parser returns infinity for them rather than no
    // value.
    EXPECT_EQ(FloatOfText(std::string(400, '9')), std::numeric_limits<double>::infinity());
}
