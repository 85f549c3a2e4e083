/*
 * Checks the text forms of what was heard. A write becomes a JSON line with its register as four
 * hex digits and H, its value, whether it was echoed, and an exception code when refused. A
 * reading becomes a CSV line and a JSON line that carry only the registers shown, with withheld
 * ones listed apart.
 */
#include "control/listening/heard_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/language_scope.h"
#include "tests/support/replies.h"

namespace {

// Year, month, day, hour, minute, second, milliseconds and an offset in minutes; 60 prints as
// +01:00 in the JSON time.
const LocalTime kTime{2026, 12, 13, 22, 14, 50, 123, 60};

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields(1);
    // Splits on every comma after dropping the last two characters, so empty fields are kept:
    // "a,,b\r\n" gives three fields.
    for (const char c : line.substr(0, line.size() - 2)) {  // without its CRLF
        if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// Meter 3 heard reading 0003H-0005H, with no format register of it heard yet.
HeardReading VoltageCurrentTemperature() {
    HeardMeters meters;
    return TakeHeardRead(meters, {3, 3, {5123, 1520, 253}}, BuiltInRegisterMap());
}

TEST(HeardTexts, AWriteIsALineOfItsOwn) {
    EXPECT_EQ(HeardWriteJson({1, 9, 150, WriteAnswer::Echoed, 0}),
              "{\"address\":1,\"write\":{\"register\":\"0009H\",\"value\":150,\"echoed\":true}}\n");
    EXPECT_EQ(HeardWriteJson({2, 0x1E, 7, WriteAnswer::Refused, 3}),
              "{\"address\":2,\"write\":{\"register\":\"001EH\",\"value\":7,\"echoed\":false,\"exception\":3}}\n");
    // An unanswered write prints echoed false with no exception field; only the refused write
    // carries one.
    EXPECT_EQ(HeardWriteJson({2, 0, 5, WriteAnswer::Unanswered, 0}),
              "{\"address\":2,\"write\":{\"register\":\"0000H\",\"value\":5,\"echoed\":false}}\n");
    const LanguageScope english(Language::English);
    // substr(0, 2) takes two bytes, the UTF-8 length of the marker the English line starts with.
    EXPECT_EQ(HeardWriteLine(kTime, {1, 9, 150, WriteAnswer::Echoed, 0}, BuiltInRegisterMap()).substr(0, 2), "»");
}

TEST(HeardTexts, AReadingCarriesOnlyTheRegistersItShows) {
    const HeardReading reading = VoltageCurrentTemperature();
    const std::vector<std::string> fields = Fields(HeardCsvLine(kTime, reading));
    ASSERT_EQ(fields.size(), 1u + kRegisterCount);
    for (std::size_t a = 0; a < kRegisterCount; ++a) {
        // Field 0 is the time and field 1 + a holds register a; the CSV keeps a column for every
        // register, empty unless shown.
        EXPECT_EQ(fields[1 + a].empty(), a != 5) << a;  // 0003H and 0004H wait for the format register
    }
    EXPECT_EQ(fields[1 + 5], "25.3");

    const std::string json = HeardJsonLine(kTime, reading);
    EXPECT_EQ(json.rfind(
                  "{\"address\":3,\"time\":\"2026-12-13T22:14:50.123+01:00\",\"registers\":[{\"address\":\"0005H\"", 0),
              0u);
    // A register that was not read is left out of the JSON entirely.
    EXPECT_EQ(json.find("\"0006H\""), std::string::npos);
    EXPECT_NE(json.find("],\"withheld\":[\"0003H\",\"0004H\"]}\n"), std::string::npos);
}

}  // namespace
