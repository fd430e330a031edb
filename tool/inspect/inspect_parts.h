// What inspect's parts share: texts of the package shown as UTF-8, and the
// JSON of a language (inspect_language.cpp).
#pragma once
#include <stddef.h>

#include <string>

#include <nlohmann/json.hpp>

#include "tool/defaults/ansi.h"
#include "tool/inspect/installer_reader.h"

using json = nlohmann::ordered_json;

// The code page utf8Text reads, for the installer being shown; inspect is
// single-threaded and sets it per installer and per language.
inline unsigned shownCodePage = 1252;
inline std::string utf8Text(const char* ansi) { return codePageToUtf8(shownCodePage, ansi ? ansi : ""); }

// `area` tells each item's stream form: "zlib", "bzip2", "lzma", or "stored" (a zlib
// stream of stored blocks: the file did not compress).
json languageJson(const LanguageView& l, size_t index, DataArea& area);
