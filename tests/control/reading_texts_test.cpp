/*
 * Checks the texts a decoded reply becomes outside CSV: tab-separated lines, a table padded so its
 * columns line up, a before-and-after note for a write, and one JSON line per reading. Each test
 * starts from PackInUse registers, decodes them with the built-in map through Decoded, and
 * inspects single lines or substrings. DisplayWidth is tested here and also measures TableText's
 * alignment.
 */
#include "control/reading_texts.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "control/json_text.h"
#include "registers/register_map.h"
#include "tests/support/replies.h"

namespace {

const ColumnTitles kTitles{"10进制结果", "所对应数值", "16进制结果", "数据地址位", "数据备注项"};

struct Decoded {
    DecodedReply reply;
    // Runs the registers through ReadReply and DecodeReply with the built-in map, the path a
    // device reply takes.
    explicit Decoded(const Registers& registers) : reply(DecodeReply(ReadReply(registers), BuiltInRegisterMap())) {}
};

// Splits on newlines: getline drops each '\n', and a final newline leaves no empty last line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(DisplayWidth, CountsWideCharactersTwice) {
    struct Case {
        const char* text;
        int width;
    };
    // Wide characters count 2. 当前电压值 is 5 × 2 = 10, and 输出模式：0 is 4 × 2, plus 2 for the full-width
    // colon, plus 1 = 11, while ℃ counts 1.
    for (const Case& c : {Case{"", 0}, Case{"51.23V", 6}, Case{"当前电压值", 10}, Case{"+25.3℃", 6}, Case{"2分5", 4},
                          Case{"输出模式：0", 11}, Case{"V1.23", 5}}) {
        EXPECT_EQ(DisplayWidth(c.text), c.width) << c.text;
    }
}

TEST(TsvText, IsTheTitlesThenTheWindowsFiveTextsPerRegister) {
    Registers registers = PackInUse();
    registers[0x02] = 0x1212;  // current discharging
    const Decoded d(registers);
    const std::vector<std::string> lines = Lines(TsvText(kTitles, d.reply));
    // One title line, then one line for each of the 50 registers.
    ASSERT_EQ(lines.size(), 51u);
    EXPECT_EQ(lines[0], "10进制结果\t所对应数值\t16进制结果\t数据地址位\t数据备注项");
    // The bytes 0x14 0x03 make 5123 (0x1403), shown as 05123 and, with two places, 51.23V;
    // likewise 0x05 0xF0 make 1520.
    EXPECT_EQ(lines[1 + 0x03], "05123\t51.23V\t0x14 0x03\t0x0003\t地址:0003H 当前电压值，小数位受地址0002H高位控制");
    EXPECT_EQ(lines[1 + 0x04],
              "01520\t-15.20A\t0x05 0xF0\t0x0004\t地址:0004H 当前电流值，正负及小数位受地址0002H低位控制");
}

TEST(TableText, LinesUpEveryColumnWithChineseTextCountedAsTwoColumns) {
    Registers registers = PackInUse();
    registers[0x14] = 125;  // "2分5": one wide character among narrow ones
    const Decoded d(registers);
    const std::vector<std::string> lines = Lines(TableText(kTitles, d.reply));
    ASSERT_EQ(lines.size(), 51u);
    // Each line is the padded first four columns, then the remark: the padded
    // part has the same width on every line exactly when the columns line up.
    auto paddedWidth = [](const std::string& line, std::string_view remark) {
        EXPECT_TRUE(line.ends_with(remark)) << line;
        return DisplayWidth(line) - DisplayWidth(remark);
    };
    // The title line sets the width that every register line must match.
    const int width = paddedWidth(lines[0], kTitles[4]);
    for (int a = 0; a < 50; ++a) {
        EXPECT_EQ(paddedWidth(lines[static_cast<size_t>(a) + 1], d.reply.rows[static_cast<size_t>(a)].remark), width)
            << lines[static_cast<size_t>(a) + 1];
    }
}

TEST(WrittenText, SaysTheRegistersDecodedValueBeforeAndAfter) {
    Registers after = PackInUse();
    after[0x09] = 1200;
    after[0x02] = 0x1712;  // a format that leaves the voltage without a value
    const Decoded before(PackInUse()), written(after);
    EXPECT_EQ(WrittenText(0x09, before.reply, written.reply), "0009H 电池预设标称容量: 100.0Ah -> 120.0Ah\n");
    // A value the new format can't give falls back to the raw zero-padded text.
    EXPECT_EQ(WrittenText(0x03, before.reply, written.reply), "0003H 当前电压值: 51.23V -> 05123\n");
}

TEST(JsonString, QuotesTheTextEscapingQuotesBackslashesAndControlCharacters) {
    const struct {
        std::string_view text, json;
    } cases[] = {
        {"", R"("")"},
        {"05123 电压 ℃", R"("05123 电压 ℃")"},
        {R"(a"b\c)", R"("a\"b\\c")"},
        {"\"", R"("\"")"},
        {"end\\", R"("end\\")"},
        {std::string_view("\n\t\x01\x1f\0x", 6), R"("\u000a\u0009\u0001\u001f\u0000x")"},
    };
    for (const auto& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.text;
    std::string appended = "[";
    // AppendJsonString adds the quoted text after what the string already holds.
    AppendJsonString(appended, "x\"");
    EXPECT_EQ(appended, R"(["x\"")");
}

TEST(JsonText, GivesEachRegisterItsTextsAndNumbersWhereTheRowCarriesOne) {
    Registers registers = PackInUse();
    registers[0x02] = 0x0712;  // voltage decimal places out of range: no value; current negative
    const Decoded d(registers);
    const std::string json = JsonText({2026, 12, 13, 22, 14, 50, 123, 60}, d.reply);
    // The time key comes first, then the registers in address order from 0000H.
    EXPECT_TRUE(json.starts_with("{\"time\":\"2026-12-13T22:14:50.123+01:00\",\"registers\":[{\"address\":\"0000H\""));
    EXPECT_TRUE(json.ends_with("}]}\n"));
    // The only newline is the last character, so each reading is one line of a JSON Lines file.
    EXPECT_EQ(json.find('\n'), json.size() - 1);  // one line, for jsonl
    // A row without a value gets "value":null but still has its raw number and title.
    EXPECT_NE(json.find("{\"address\":\"0003H\",\"raw\":5123,\"title\":\"05123\",\"value\":null,"), std::string::npos);
    EXPECT_NE(json.find("\"value\":\"-15.20A\",\"bytes\":\"0x05 0xF0\",\"addressText\":\"0x0004\","),
              std::string::npos);
    // number keeps the two decimal places of the text, -15.20, and unit follows it.
    EXPECT_NE(json.find(",\"number\":-15.20,\"unit\":\"A\"}"), std::string::npos);
    // The baud rate register pads digits instead of naming a unit: no number.
    const size_t baud = json.find("\"address\":\"0022H\"");
    ASSERT_NE(baud, std::string::npos);
    // Searches only up to the next '}', which closes this register's object.
    EXPECT_EQ(json.substr(baud, json.find('}', baud) - baud).find("number"), std::string::npos);
}

}  // namespace
