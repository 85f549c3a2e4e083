#include "control/write_rules.h"

#include <gtest/gtest.h>

#include "registers/register_map.h"

namespace {

TEST(RegisterOfText, TakesTheThreeSpellingsOfAnAddressWithinTheMap) {
    struct Case {
        const char* text;
        std::optional<int> address;
    };
    for (const Case& c : {
             Case{"0009H", 9},
             Case{"9", 9},
             Case{"0x9", 9},
             Case{"001eh", 0x1E},
             Case{"0X31", 0x31},
             Case{"0", 0},
             Case{"49", 49},
             Case{"0031H", 49},
             Case{"50", std::nullopt},
             Case{"0032H", std::nullopt},
             Case{"0x", std::nullopt},
             Case{"H", std::nullopt},
             Case{"-1", std::nullopt},
             Case{"9.0", std::nullopt},
             Case{"0x1G", std::nullopt},
             Case{"", std::nullopt},
             Case{"00000009H", std::nullopt},
         }) {
        EXPECT_EQ(RegisterOfText(c.text), c.address) << c.text;
    }
}

TEST(WriteValueOf, ClampsToTheMapsMaximumAndZeroAndKeepsTheAddressAtLeastOne) {
    struct Case {
        int address;
        const char* typed;
        std::optional<int> value;
    };
    for (const Case& c : {
             Case{0x09, "1200", 1200},
             Case{0x09, "70000", 10000},
             Case{0x09, "10000", 10000},  // the maximum itself
             Case{0x09, "10001", 10000},  // one past it
             Case{0x05, "1251", 1250},
             Case{0x00, "51", 50},
             Case{0x03, "70000", 65535},
             Case{0x09, "-5", 0},
             Case{0x05, "2000", 1250},  // temperature register, maximum 1250
             Case{0x00, "0", 1},
             Case{0x00, "-3", 1},
             Case{0x00, "60", 50},
             Case{0x00, "7", 7},
             Case{0x09, " 0120 ", 120},
             Case{0x09, "12a", std::nullopt},
             Case{0x09, "1.5", std::nullopt},
             Case{0x09, "", std::nullopt},
             Case{0x09, "  ", std::nullopt},
         }) {
        EXPECT_EQ(WriteValueOf(c.address, c.typed, BuiltInRegisterMap()), c.value) << c.address << " " << c.typed;
    }
}

}  // namespace
