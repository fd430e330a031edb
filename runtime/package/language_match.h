// Which language of a package fits the user: portable, so that a table test
// can hold the rules.
#pragma once
#include <stdint.h>

// The index among `ids` (the blocks' language ids, 0 = not said) of the one
// that equals the user's interface language, else the default locale's,
// else shares the primary language of either (de-AT finds de-DE); -1 when
// none does.
int matchLanguage(const uint32_t* ids, int count, uint16_t uiLanguage, uint16_t localeLanguage);

// The language id of "/LANG=", in hexadecimal as Windows writes it ("0407",
// "0x407"); 0 when it is none.
uint16_t parseLanguageId(const char* text);
