#pragma once
// The messages' language on Windows: QAVN_LANG, else the user's UI language.
#include "link/language.h"

Language UserLanguage();
