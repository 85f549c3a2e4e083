/*
 * Checks the message table and how its texts are filled. Every message must have English and
 * Chinese texts naming the same {fact} placeholders. Facts are put in by name wherever each
 * language places them, and a placeholder with no fact stays visible. Say and SayCount follow the
 * language a LanguageScope sets, and the language itself is chosen from environment variables
 * through a lookup function.
 */
#include "messages/messages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "tests/support/language_scope.h"

namespace {

// Collects each name between a '{' and the next '}'; an unclosed brace ends the scan. A set makes
// a placeholder used twice in one language match a single use in the other.
std::set<std::string> FactNames(std::string_view text) {
    std::set<std::string> names;
    for (size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
        const size_t close = text.find('}', open);
        if (close == std::string_view::npos) break;
        names.emplace(text.substr(open + 1, close - open - 1));
    }
    return names;
}

// Each message says the same facts in both languages, and says them in its own
// words: a fact left out of one language would silently vanish from the window.
TEST(Messages, EveryMessageHasBothLanguagesWithTheSameFacts) {
    // Each index from 0 to kMessageCount - 1 is cast to a Message, so every message in that range
    // is checked.
    for (size_t i = 0; i < kMessageCount; ++i) {
        const auto message = static_cast<Message>(i);
        const std::string_view english = MessageText(Language::English, message);
        const std::string_view chinese = MessageText(Language::Chinese, message);
        SCOPED_TRACE("message " + std::to_string(i) + ": " + std::string(english));
        EXPECT_EQ(FactNames(english), FactNames(chinese));
        // Identical texts would pass the fact check, so this catches an entry copied unchanged
        // into the other language.
        EXPECT_NE(english, chinese) << "not translated";
    }
}

TEST(Messages, FillsEachFactWhereTheLanguagePutsIt) {
    const std::initializer_list<Fact> facts{{"port", "COM3 (/dev/ttyUSB0)"}, {"reason", "busy"}};
    EXPECT_EQ(SayIn(Language::English, Message::PortOpenFailed, facts), "Could not open COM3 (/dev/ttyUSB0): busy");
    // The Chinese text puts a full-width colon before the reason, so the same facts land in
    // different surrounding words.
    EXPECT_EQ(SayIn(Language::Chinese, Message::PortOpenFailed, facts), "无法打开 COM3 (/dev/ttyUSB0)：busy");
    // A fact repeated in the message is filled each time; a fact with braces in its text stays as given.
    EXPECT_EQ(SayIn(Language::English, Message::IniNoAccess, {{"file", "/a/{b}.ini"}, {"error", "denied"}}),
              "The settings file /a/{b}.ini cannot be read (denied). Give your user read and write access to it "
              "(chmod u+rw /a/{b}.ini), or move it away to start afresh; until then the program reads no settings "
              "and leaves the file as it is.");
}

TEST(Messages, AFactNotGivenStaysInBracesForAReaderToSee) {
    EXPECT_EQ(SayIn(Language::English, Message::LampReady), "Connected to {port}; ready.");
}

TEST(Messages, SayUsesTheCurrentLanguageAndCountsInIt) {
    {
        const LanguageScope chinese(Language::Chinese);
        EXPECT_EQ(Say(Message::LampNotConnected), "未联机。");
        // Under Chinese the count 2 picks the many form. Under English below, 1 picks the one
        // form, and 0 takes the many form, as "0 lines".
        EXPECT_EQ(SayCount(Message::LineCountOne, Message::LineCountMany, 2), "2 行");
    }
    // The Chinese scope ends with its block, and English is set for what follows.
    const LanguageScope english(Language::English);
    EXPECT_EQ(SayCount(Message::LineCountOne, Message::LineCountMany, 1), "1 line");
    EXPECT_EQ(SayCount(Message::LineCountOne, Message::LineCountMany, 0), "0 lines");
}

TEST(Language, FollowsTheLocaleUnlessQavnLangChooses) {
    using Environment = std::map<std::string, std::string>;
    // QAVN_LANG decides when it is en or zh; any other value is passed over and the locale
    // decides. LC_ALL comes before LC_MESSAGES, which comes before LANG, and an empty value counts
    // as unset. A zh locale of either region gives Chinese, and any other locale, or none, gives
    // English.
    const struct {
        const char* what;
        Environment environment;
        Language expected;
    } cases[] = {
        {"nothing set", {}, Language::English},
        {"LANG Chinese", {{"LANG", "zh_CN.UTF-8"}}, Language::Chinese},
        {"LANG Taiwanese", {{"LANG", "zh_TW.UTF-8"}}, Language::Chinese},
        {"LANG English", {{"LANG", "en_US.UTF-8"}}, Language::English},
        {"LANG C", {{"LANG", "C.UTF-8"}}, Language::English},
        {"LC_MESSAGES before LANG", {{"LANG", "en_GB.UTF-8"}, {"LC_MESSAGES", "zh_CN.UTF-8"}}, Language::Chinese},
        {"LC_ALL before both", {{"LC_ALL", "de_DE.UTF-8"}, {"LC_MESSAGES", "zh_CN.UTF-8"}}, Language::English},
        {"an empty LC_ALL is not set", {{"LC_ALL", ""}, {"LANG", "zh_CN.UTF-8"}}, Language::Chinese},
        {"QAVN_LANG=en", {{"QAVN_LANG", "en"}, {"LANG", "zh_CN.UTF-8"}}, Language::English},
        {"QAVN_LANG=zh", {{"QAVN_LANG", "zh"}, {"LC_ALL", "C"}}, Language::Chinese},
        {"QAVN_LANG of another language", {{"QAVN_LANG", "fr"}, {"LANG", "zh_CN.UTF-8"}}, Language::Chinese},
    };
    for (const auto& c : cases) {
        // LanguageOfEnvironment reads variables only through the function it is given. Here a name
        // missing from the case's map gives nullptr, as getenv does for an unset variable.
        const Language language = LanguageOfEnvironment([&](const char* name) -> const char* {
            const auto it = c.environment.find(name);
            return it == c.environment.end() ? nullptr : it->second.c_str();
        });
        EXPECT_EQ(language, c.expected) << c.what;
    }
}

}  // namespace
