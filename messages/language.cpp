/*
 * Keeps the one language that Say() speaks, and works out at start which language to use.
 * QAVN_LANG is checked first, then the locale variables in turn, each read through the caller's
 * `variable` function.
 */
#include "messages/language.h"

namespace {

Language current = Language::English;

bool IsSet(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

Language CurrentLanguage() { return current; }

void UseLanguage(Language language) { current = language; }

std::optional<Language> ChosenLanguage(const char* qavnLang) {
    if (!IsSet(qavnLang)) return std::nullopt;
    const std::string_view chosen = qavnLang;
    if (chosen == "zh") return Language::Chinese;
    if (chosen == "en") return Language::English;
    return std::nullopt;
}

Language LanguageOfLocale(std::string_view localeName) {
    // Only the prefix counts: "zh_CN.UTF-8" and "zho" both give Chinese, while "C", "en_US" and an
    // empty name give English.
    return localeName.starts_with("zh") ? Language::Chinese : Language::English;
}

Language LanguageOfEnvironment(const std::function<const char*(const char*)>& variable) {
    // A QAVN_LANG holding anything but "zh" or "en" is passed over as if unset, and the locale
    // variables decide.
    if (const auto chosen = ChosenLanguage(variable("QAVN_LANG"))) return *chosen;
    // The order in which the C library itself looks for the messages' locale.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = variable(name);
        // A variable set to an empty string is skipped, so LC_ALL="" lets LC_MESSAGES or LANG
        // decide.
        if (IsSet(value)) return LanguageOfLocale(value);
    }
    return Language::English;
}
