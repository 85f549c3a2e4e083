/*
 * Checks WriteValueOf, which turns the text typed for a register into the value to write, bounded
 * by the built-in map.
 */
#include "control/write_rules.h"

#include <gtest/gtest.h>

#include "registers/register_map.h"

namespace {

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
        // Values above the map's maximum become the maximum, negatives become 0, and register 0
        // never goes below 1; surrounding spaces and leading zeros are accepted, while fractions,
        // letters and blanks give nullopt.
        EXPECT_EQ(WriteValueOf(c.address, c.typed, BuiltInRegisterMap()), c.value) << c.address << " " << c.typed;
    }
}

}  // namespace
