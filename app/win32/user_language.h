#pragma once
// The messages' language on Windows: QAVN_LANG, else the user's UI language.
#include "messages/language.h"

Language UserLanguage();
