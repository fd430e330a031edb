// The language of the run and whether the system can take the package's
// texts at all: both settled after loading, before anything changes.
#pragma once
#include <stdint.h>

// Exit code of a UTF-8 package on a system whose programs do not use UTF-8.
constexpr int UTF8_NOT_ACTIVE = -3;

// Selects /LANG='s language when the package has it, else the user's
// interface language or locale, else (several languages of which one at
// least has an id, a wizard, the package allows it) the user's pick, else
// the first. False when the user
// closed the chooser.
bool chooseRunLanguage(uint16_t requested);

// True, after saying so outside silent runs, when a language's texts are
// UTF-8 and the system's ANSI code page is not.
bool refuseUtf8Package();
