/*
 * Picks the messages' language: a recognised QAVN_LANG wins, else a Chinese UI gives Chinese, any
 * other English.
 */
#include "app/win32/user_language.h"

#include <windows.h>

#include <cstdlib>

Language UserLanguage() {
    if (const auto chosen = ChosenLanguage(std::getenv("QAVN_LANG"))) return *chosen;
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE ? Language::Chinese : Language::English;
}
