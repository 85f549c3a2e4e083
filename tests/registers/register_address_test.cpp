#include "registers/register_address.h"

#include <gtest/gtest.h>

#include "control/write_rules.h"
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

TEST(RegisterAddressText, EveryFormShownIsReadBackAsTheSameRegister) {
    for (int a = 0; a < kRegisterCount; ++a) {
        EXPECT_EQ(RegisterOfText(RegisterAddressName(a)), a);
        EXPECT_EQ(RegisterOfText(RegisterAddressHex(a)), a);
        EXPECT_TRUE(
            BuiltInRegisterMap().at(static_cast<size_t>(a)).remark.starts_with("地址:" + RegisterAddressName(a)))
            << a;
    }
}

}  // namespace
