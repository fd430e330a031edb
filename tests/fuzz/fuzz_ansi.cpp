// Fuzz target: the tool's conversions between a project's UTF-8 and the
// package's code page (1252 or UTF-8), both ways, and the cut texts of its
// messages. The first byte chooses the code page and the cut.
#include <stdint.h>

#include <string>

#include "tool/defaults/ansi.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

bool validUtf8(const std::string& text) {
    std::string out, bad;
    return utf8ToCodePage(CODE_PAGE_UTF8, text, out, bad);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    unsigned codePage = data[0] & 0x80 ? CODE_PAGE_UTF8 : CODE_PAGE_ANSI;
    size_t cut = data[0] & 0x7F;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    bool hasNul = text.find('\0') != std::string::npos;

    std::string ansi, bad;
    if (utf8ToAnsi(text, ansi, bad)) {
        check(ansi.size() <= text.size() && ansiToUtf8(ansi) == text);
    } else {
        check(!bad.empty());
    }
    std::string kept;
    bad.clear();
    bool valid = utf8ToCodePage(CODE_PAGE_UTF8, text, kept, bad);
    check(valid ? kept == text : !bad.empty());

    // Package text, whatever its bytes, becomes UTF-8 that reads back unchanged.
    std::string shown = codePageToUtf8(codePage, text);
    if (!hasNul) check(validUtf8(shown));
    if (valid && codePage == CODE_PAGE_UTF8) check(shown == text);
    if (!hasNul) check(validUtf8(ansiToUtf8(text)));

    std::string shortened = shortText(codePage, text, cut);
    check(shortened.size() <= text.size() + 3);
    if (text.size() <= cut) check(shortened == text);
    else if (valid && !hasNul && codePage == CODE_PAGE_UTF8) check(validUtf8(shortened));
    check(!lengthWords(codePage, text.size()).empty());
    return 0;
}
