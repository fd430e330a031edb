// Package strings are 8-bit ANSI (Windows code page 1252); project files are UTF-8.
#pragma once
#include <string>

// Converts UTF-8 to code page 1252. Returns false (and leaves `out` partial)
// when the text is not valid UTF-8, holds a NUL, or has a character that the
// code page cannot represent; `bad` then names it.
bool utf8ToAnsi(const std::string& utf8, std::string& out, std::string& bad);
// The reverse, for inspect output.
std::string ansiToUtf8(const std::string& ansi);
