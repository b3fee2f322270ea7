#pragma once

#include "lang/textkey.h"

// The texts of this folder, by the names the language files give them (see ExtraTexts).
#define VOCARD_LANG_KEYS(X) X(CodiceLingua, "en")

VOCARD_TEXT_TABLE(LangKey, VOCARD_LANG_KEYS)
