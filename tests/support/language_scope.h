#pragma once
// The messages' language for the length of a test, then back to what it was.
#include "messages/language.h"

class LanguageScope {
public:
    explicit LanguageScope(Language language) : before_(CurrentLanguage()) { UseLanguage(language); }
    ~LanguageScope() { UseLanguage(before_); }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;

private:
    Language before_;
};
