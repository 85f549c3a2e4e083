/*
 * Checks that ParseMeterAddresses turns comma-separated addresses and lower-upper ranges into a
 * list in ascending order, and that, for text it refuses, it returns nullopt and writes the reason
 * into the problem string.
 */
#include "control/meter_addresses.h"

#include <gtest/gtest.h>

#include "tests/support/language_scope.h"

namespace {

// The order of mention does not matter, so "48-50,1" gives 1 first; a range with equal ends, such
// as "4-4", names one address.
TEST(MeterAddresses, ListsAndRangesComeBackInAddressOrder) {
    struct Case {
        const char* text;
        std::vector<int> addresses;
    };
    const Case cases[] = {
        {"1", {1}},      {"50", {50}}, {"1,3,5-7", {1, 3, 5, 6, 7}},
        {"7,2", {2, 7}}, {"4-4", {4}}, {"48-50,1", {1, 48, 49, 50}},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_EQ(ParseMeterAddresses(c.text, problem), c.addresses) << c.text << ": " << problem;
    }
}

TEST(MeterAddresses, RefusesWhatNamesNoMeterOrOneTwiceSayingWhich) {
    // The messages are compared in English, so the scope fixes the language for this test; 0 and
    // 51 mark the edges of the accepted 1 to 50.
    const LanguageScope english(Language::English);
    struct Case {
        const char* text;
        const char* said;
    };
    const Case cases[] = {
        {"0", "0 is no meter address"},
        {"51", "51 is no meter address"},
        {"3,3", "3 is named twice"},
        {"2-4,3", "3 is named twice"},
        {"5-2", "5-2 runs backwards; write the lower address first, e.g. 2-5"},
        {"1-60", "60 is no meter address"},
        {"", "is not understood"},
        {"1,,2", "is not understood"},
        {"1,", "is not understood"},
        {"-3", "is not understood"},
        {"2-", "is not understood"},
        {"1-2-3", "is not understood"},
        {" 1", "is not understood"},
        {"+1", "is not understood"},
        {"0x3", "is not understood"},
        {"99999999999", "is not understood"},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_EQ(ParseMeterAddresses(c.text, problem), std::nullopt) << c.text;
        // Only part of each message is searched for, so the text around it may vary.
        EXPECT_NE(problem.find(c.said), std::string::npos) << c.text << ": " << problem;
    }
}

}  // namespace
