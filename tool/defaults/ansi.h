// Package strings are in the package's code page: Windows code page 1252, or
// UTF-8 (code page 65001) when the project asks for it; project files are UTF-8.
#pragma once
#include <stddef.h>

#include <string>

constexpr unsigned CODE_PAGE_ANSI = 1252;
constexpr unsigned CODE_PAGE_UTF8 = 65001;

// Converts UTF-8 to code page 1252. Returns false (and leaves `out` partial)
// when the text is not valid UTF-8, holds a NUL, or has a character that the
// code page cannot represent; `bad` then names it.
bool utf8ToAnsi(const std::string& utf8, std::string& out, std::string& bad);
// The same for the package's code page: for 65001 the text is checked (valid,
// shortest-form UTF-8, no NUL, no surrogate) and kept as it is.
bool utf8ToCodePage(unsigned codePage, const std::string& utf8, std::string& out, std::string& bad);
// The reverse, for inspect output.
std::string ansiToUtf8(const std::string& ansi);
// Package text to UTF-8; UTF-8 packages' bytes that are not UTF-8 become U+FFFD.
std::string codePageToUtf8(unsigned codePage, const std::string& text);
// A message that quotes package text (code page 1252) beside the project's
// UTF-8, in UTF-8: the UTF-8 as it stands, every other byte read as 1252.
std::string mixedToUtf8(const std::string& text);
// The first `bytes` of `text` and "...", never cut inside a UTF-8 character.
std::string shortText(unsigned codePage, const std::string& text, size_t bytes);
// A length as the runtime counts it, for messages: "12 characters", or
// "12 bytes in UTF-8" in a UTF-8 package, where a character may take up to four.
std::string lengthWords(unsigned codePage, size_t bytes);
