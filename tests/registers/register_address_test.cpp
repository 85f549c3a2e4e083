/*
 * Checks the two written forms of a register address, "0003H" and "0x0003". It also checks
 * RegisterOfText, which reads either form or a bare decimal back into a register index within the
 * map, or gives nullopt otherwise.
 */
#include "registers/register_address.h"

#include <gtest/gtest.h>

#include "registers/register_map.h"

namespace {

TEST(RegisterAddressText, WritesFourCapitalHexDigitsInBothForms) {
    struct Case {
        int address;
        const char* name;
        const char* hex;
    };
    for (const Case& c : {
             Case{0x00, "0000H", "0x0000"},
             Case{0x03, "0003H", "0x0003"},
             Case{0x1E, "001EH", "0x001E"},
             Case{0x31, "0031H", "0x0031"},
             Case{0xABCD, "ABCDH", "0xABCD"},
         }) {
        EXPECT_EQ(RegisterAddressName(c.address), c.name);
        EXPECT_EQ(RegisterAddressHex(c.address), c.hex);
    }
}

// Letter case does not matter. Addresses past 0031H (49), non-numbers, signs, fractions, empty
// text and eight-digit forms all give nullopt.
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

TEST(RegisterAddressText, EveryFormShownIsReadBackAsTheSameRegister) {
    // Each address in the map must round-trip through both written forms, and its built-in remark
    // must begin with the address prefix followed by that name.
    for (int a = 0; a < kRegisterCount; ++a) {
        EXPECT_EQ(RegisterOfText(RegisterAddressName(a)), a);
        EXPECT_EQ(RegisterOfText(RegisterAddressHex(a)), a);
        EXPECT_TRUE(
            BuiltInRegisterMap().at(static_cast<size_t>(a)).remark.starts_with("地址:" + RegisterAddressName(a)))
            << a;
    }
}

}  // namespace
