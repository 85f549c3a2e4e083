/*
 * Checks the text conversions: Narrow(Widen(x)) gives x back for empty, ASCII, Chinese and symbol
 * texts, Widen yields UTF-16 code units, and ToGbk gives the bytes sent on the line.
 */
#include "app/win32/wide_text.h"

#include <gtest/gtest.h>

#include <string>

#include "interfaces/control_names.h"

namespace {

TEST(WideText, RoundTripsEveryKindOfText) {
    for (const std::string_view text : {std::string_view(""), std::string_view("COM:"), std::string_view("联机"),
                                        kWindowCaption, std::string_view("℃//km/h//mV")}) {
        EXPECT_EQ(Narrow(Widen(text)), text) << text;
    }
}

TEST(WideText, WidensToUtf16) {
    EXPECT_EQ(Widen("断开"), std::wstring(L"\u65AD\u5F00"));
    EXPECT_EQ(Widen("3"), L"3");
}

// ASCII texts and the empty text pass through unchanged, and the Chinese text becomes the listed
// bytes.
TEST(WideText, TextsForTheLineAreGbk) {
    struct Case {
        std::string text;
        std::string gbk;
    };
    const Case cases[] = {
        {"RQMB", "RQMB"},
        {"pwd=3851", "pwd=3851"},
        {"联机", "\xC1\xAA\xBB\xFA"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ToGbk(c.text), c.gbk) << c.text;
}

}  // namespace
