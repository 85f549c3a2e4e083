#include "registers/register_map.h"

#include <gtest/gtest.h>

#include "tests/fakes/gbk.h"
#include "tests/fakes/test_host.h"

namespace {

std::string Join(const std::vector<std::string>& entries, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += (i ? "//" : "") + entries.at(i);
    return text;
}

}  // namespace

TEST(SplitTableText, CutsAtEveryDoubleSlashKeepingEmptyEntries) {
    using V = std::vector<std::string>;
    EXPECT_EQ(SplitTableText(""), V{});
    EXPECT_EQ(SplitTableText("a"), V{"a"});
    EXPECT_EQ(SplitTableText("a//b"), (V{"a", "b"}));
    EXPECT_EQ(SplitTableText("//a"), (V{"", "a"}));
    EXPECT_EQ(SplitTableText("a////b//"), (V{"a", "", "b", ""}));
    EXPECT_EQ(SplitTableText("a/b///c"), (V{"a/b", "/c"}));
}

TEST(BuiltInTexts, HaveTheirGbkLengths) {
    EXPECT_EQ(ToGbk(kMaxText).size(), 339u);
    EXPECT_EQ(ToGbk(kUnitText).size(), 145u);
    EXPECT_EQ(ToGbk(kDecimalsText).size(), 150u);
    EXPECT_EQ(ToGbk(kRemarkText).size(), 1965u);
}

class LoadedMap : public ::testing::Test {
protected:
    TestHost t;
    const ProgramState& program() { return t.program(); }
};

TEST_F(LoadedMap, EntriesSitAtTheirRegisterAddress) {
    const auto& unit = program().unitTable;
    EXPECT_EQ(unit.at(0), "");
    EXPECT_EQ(unit.at(1), "");
    EXPECT_EQ(unit.at(2), "");
    EXPECT_EQ(unit.at(3), "V");
    EXPECT_EQ(unit.at(0x22), "00");
    EXPECT_EQ(unit.at(0x2D), "0");
    EXPECT_EQ(unit.at(0x1F), "km/h");

    ASSERT_EQ(program().remarkTable.size(), 50u);
    EXPECT_EQ(program().remarkTable.at(30), "地址:001EH 轮胎周长(校准速度) ");
    for (size_t a = 0; a < 50; ++a) {
        char head[16];
        std::snprintf(head, sizeof head, "地址:%04zXH ", a);
        EXPECT_EQ(program().remarkTable[a].rfind(head, 0), 0u) << a;
    }

    const auto& max = program().maxTable;
    EXPECT_EQ(max.at(0), "50");
    EXPECT_EQ(max.at(0x1B), "5");
    EXPECT_EQ(max.at(0x19), "200");
    EXPECT_EQ(max.at(50), "65535");

    const auto& decimals = program().decimalsTable;
    EXPECT_EQ(decimals.at(3), "2");
    EXPECT_EQ(decimals.at(4), "2");
    EXPECT_EQ(decimals.at(30), "4");
}

TEST_F(LoadedMap, JoiningTheListsGivesBackTheBuiltInTexts) {
    std::vector<std::string> max = program().maxTable;
    EXPECT_EQ(Join(max, 51) + "//", kMaxText);
    EXPECT_EQ(Join(program().unitTable, 50) + "//", kUnitText);
    EXPECT_EQ(Join(program().decimalsTable, 50) + "//", kDecimalsText);
    EXPECT_EQ(Join(program().remarkTable, 50), kRemarkText);
}

TEST_F(LoadedMap, LoadingAgainReplacesTheLists) {
    const ProgramState once = t.program();
    LoadRegisterMap(t.program(), t.window);
    EXPECT_EQ(t.program().maxTable, once.maxTable);
    EXPECT_EQ(t.program().unitTable, once.unitTable);
    EXPECT_EQ(t.program().decimalsTable, once.decimalsTable);
    EXPECT_EQ(t.program().remarkTable, once.remarkTable);
}
