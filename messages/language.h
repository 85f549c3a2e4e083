#pragma once
// The language of the texts the program adds to its fixed Chinese window:
// tooltips, reasons, the trend window, the reader's messages and help.
#include <functional>
#include <optional>
#include <string_view>

enum class Language { English, Chinese };

// The language every Say() speaks; English until the program picks one at start.
Language CurrentLanguage();
void UseLanguage(Language language);

// QAVN_LANG=zh or QAVN_LANG=en, when set to one of them.
std::optional<Language> ChosenLanguage(const char* qavnLang);
// Chinese for a Chinese locale name ("zh_CN.UTF-8", "zh_TW", "zh"); English for
// any other, and for "C" or none.
Language LanguageOfLocale(std::string_view localeName);
// On Linux: QAVN_LANG, else the first set of LC_ALL, LC_MESSAGES and LANG.
// `variable` returns an environment variable's value, or null when unset.
Language LanguageOfEnvironment(const std::function<const char*(const char*)>& variable);
