/*
 * Checks how the register map is built from four texts of entries separated by "//": maximum,
 * unit, decimals and remark. SplitTableText cuts the texts apart, and the built-in texts are
 * pinned by byte size and by how they start and end. LoadRegisterMap reads the window's boxes into
 * program().registerMap, replacing the rows rather than appending to them. KeepReplyDecimals
 * copies a decoded reply's places back into the map, and a shortened box text makes DecodeReply
 * throw std::out_of_range.
 */
#include "registers/register_map.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

#include "interfaces/control_names.h"
#include "registers/reply_decoding.h"
#include "tests/fakes/gbk.h"
#include "tests/fakes/test_host.h"
#include "tests/support/replies.h"

namespace {

TEST(SplitTableText, CutsAtEveryDoubleSlashKeepingEmptyEntries) {
    using V = std::vector<std::string>;
    // An empty text gives no entries at all, yet a trailing "//" gives an empty last entry.
    EXPECT_EQ(SplitTableText(""), V{});
    EXPECT_EQ(SplitTableText("a"), V{"a"});
    EXPECT_EQ(SplitTableText("a//b"), (V{"a", "b"}));
    EXPECT_EQ(SplitTableText("//a"), (V{"", "a"}));
    EXPECT_EQ(SplitTableText("a////b//"), (V{"a", "", "b", ""}));
    // Cutting goes from left to right: in "a/b///c" the first "//" is made of the second and third
    // slashes, which leaves "/c".
    EXPECT_EQ(SplitTableText("a/b///c"), (V{"a/b", "/c"}));
}

TEST(BuiltInTexts, HaveTheirGbkLengths) {
    // Byte counts of each built-in text once converted by ToGbk.
    const RegisterMapTexts& texts = BuiltInRegisterMapTexts();
    EXPECT_EQ(ToGbk(texts.maximum).size(), 339u);
    EXPECT_EQ(ToGbk(texts.unit).size(), 145u);
    EXPECT_EQ(ToGbk(texts.decimals).size(), 150u);
    EXPECT_EQ(ToGbk(texts.remark).size(), 1965u);
}

TEST(BuiltInTexts, EndAsTheBoxesHoldThem) {
    const RegisterMapTexts& texts = BuiltInRegisterMapTexts();
    // Three empty units (0000H-0002H) before "V"; without them every unit would shift.
    EXPECT_TRUE(texts.unit.starts_with("//////V//A//℃//℃//Ah//")) << texts.unit;
    EXPECT_TRUE(texts.unit.ends_with("//V//0//////////")) << texts.unit;
    EXPECT_TRUE(texts.decimals.starts_with("0//0//0//2//2//1//")) << texts.decimals;
    EXPECT_TRUE(texts.decimals.ends_with("//0//2//2//")) << texts.decimals;
    // A 51st maximum that nothing reads, and a final "//".
    EXPECT_TRUE(texts.maximum.starts_with("50//255//65535//")) << texts.maximum;
    EXPECT_TRUE(texts.maximum.ends_with("//65535//65535//")) << texts.maximum;
    // The remark text ends with its last entry.
    EXPECT_TRUE(texts.remark.starts_with("地址:0000H 本设备地址ID号//地址:0001H ")) << texts.remark;
    EXPECT_TRUE(texts.remark.ends_with("//地址:0031H 版本")) << texts.remark;
}

class LoadedMap : public ::testing::Test {
protected:
    TestHost t;
    // map() is the program's register map inside a fresh TestHost.
    const RegisterMap& map() { return t.program().registerMap; }
};

TEST_F(LoadedMap, RowsSitAtTheirRegisterAddress) {
    ASSERT_EQ(map().size(), 50u);
    for (size_t a = 0; a < map().size(); ++a) {
        char head[32];
        // For a = 30 the head ends in "001EH ": four capital hex digits, then H and a space.
        std::snprintf(head, sizeof head, "地址:%04zXH ", a);
        EXPECT_EQ(map()[a].address, static_cast<int>(a));
        EXPECT_TRUE(map()[a].remark.starts_with(head)) << a;
    }
    EXPECT_EQ(map()[0].unit, "");
    EXPECT_EQ(map()[2].unit, "");
    EXPECT_EQ(map()[3].unit, "V");
    EXPECT_EQ(map()[0x1F].unit, "km/h");
    // Some units only pad digits: 0022H has "00" and 002DH has "0".
    EXPECT_EQ(map()[0x22].unit, "00");
    EXPECT_EQ(map()[0x2D].unit, "0");
    EXPECT_EQ(map()[30].remark, "地址:001EH 轮胎周长(校准速度) ");

    EXPECT_EQ(map()[0].maximum, 50);
    EXPECT_EQ(map()[0x19].maximum, 200);
    EXPECT_EQ(map()[0x1B].maximum, 5);
    EXPECT_EQ(map()[0x31].maximum, 65535);

    // The built-in decimals are two places for 0003H and 0004H, and four for the tyre row 001EH.
    EXPECT_EQ(map()[3].decimals, 2);
    EXPECT_EQ(map()[4].decimals, 2);
    EXPECT_EQ(map()[30].decimals, 4);
}

TEST_F(LoadedMap, TheBoxesGiveBackTheBuiltInRowsOnEveryLoad) {
    EXPECT_EQ(map(), BuiltInRegisterMap());
    // A second load from the same boxes must give the same 50 rows.
    LoadRegisterMap(t.program().registerMap, t.window);
    EXPECT_EQ(map(), BuiltInRegisterMap()) << "replaced, not appended";
}

TEST_F(LoadedMap, AReplyRewritesOnlyTheDecimalsItsFormatRegisterSets) {
    Registers registers{};
    registers[2] = 0x35 << 8 | 0x13;  // tyre 3 places, voltage 5 (none shown), current 3 and negative
    // Only rows 3, 4 and 30 take the reply's places, and every other row keeps its built-in
    // decimals.
    KeepReplyDecimals(t.program().registerMap, DecodeReply(ReadReply(registers), map()));
    RegisterMap expected = BuiltInRegisterMap();
    expected[3].decimals = 5;
    expected[4].decimals = 3;
    expected[30].decimals = 3;
    EXPECT_EQ(map(), expected);
}

TEST_F(LoadedMap, AShortenedBoxTextIsAnIndexErrorWhenARowPastItIsRead) {
    std::string unit = BuiltInRegisterMapTexts().unit;
    unit.resize(unit.find("//km/h"));  // units for 0000H-001EH only
    t.window.SetContent(control::kUnitTextBox, unit);
    LoadRegisterMap(t.program().registerMap, t.window);
    // The map comes out with 31 rows, so decoding a 50-register reply reads past its end and
    // throws.
    EXPECT_EQ(map().size(), 31u);
    EXPECT_THROW(DecodeReply(ReadReply(Registers{}), map()), std::out_of_range);
}

// Decimals must be a plain non-negative whole number with no leading zero or space. Anything else
// leaves them empty while the maximum is still read.
TEST(RegisterMapOfTexts, TakesDecimalPlacesOnlyFromAWholeNumberAsWritten) {
    struct Case {
        const char* entry;
        std::optional<int> decimals;
    };
    for (const Case& c : {
             Case{"0", 0},
             Case{"4", 4},
             Case{"15", 15},
             Case{"", std::nullopt},
             Case{"02", std::nullopt},
             Case{" 2", std::nullopt},
             Case{"-1", std::nullopt},
             Case{"2.0", std::nullopt},
             Case{"x", std::nullopt},
         }) {
        // The first three texts end in "//" and the remark does not, and a single row results.
        const RegisterMap map = RegisterMapOfTexts({"7//", "V//", std::string(c.entry) + "//", "地址:0000H 甲"});
        ASSERT_EQ(map.size(), 1u) << c.entry;
        EXPECT_EQ(map[0].decimals, c.decimals) << c.entry;
        EXPECT_EQ(map[0].maximum, 7);
    }
}

}  // namespace
