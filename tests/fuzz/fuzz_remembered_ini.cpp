// Fuzz target: the INI file, section and key a project names for remembering
// the installation folder. The first byte chooses what the rest is.
#include <stdint.h>
#include <string.h>

#include <string>

#include "format/remembered_ini.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const char* text = reinterpret_cast<const char*>(data + 1);
    // The input has no terminator, so strnlen stops at its end; the string's own NUL then makes
    // c_str() usable below.
    std::string name(text, strnlen(text, size - 1));

    int place = classifyIniPlace(name.c_str());
    check(place >= INI_OWN_FILE && place <= INI_OUTSIDE);
    if (place == INI_OWN_FILE) check(name.find_first_of("\\/:#") == std::string::npos);
    if (place == INI_OWN_FILE || place == INI_BELOW_DESTINATION) {
        // More than four characters means a name stands before ".ini"; it also keeps size() - 4
        // below from wrapping.
        check(name.size() > 4);
        size_t level = 0;
        // The loop runs one step past the last character so that the final component is compared
        // too. For "a\..\b.ini" it tests "a", then ".." and traps.
        for (size_t i = 0; i <= name.size(); ++i)
            if (i == name.size() || name[i] == '\\' || name[i] == '/') {
                check(name.compare(level, i - level, "..") != 0);
                level = i + 1;
            }
        std::string lower;
        for (char c : name.substr(name.size() - 4)) lower += char(c >= 'A' && c <= 'Z' ? c + 32 : c);
        check(lower == ".ini");
    }

    // Only the low bit counts: odd input is tested as a section name, which may not hold ']', even
    // input as a key, which may not hold '='.
    bool section = data[0] & 1;
    if (isIniName(name.c_str(), section)) {
        check(!name.empty() && name[0] != ';' && name[0] != '[');
        check(name.find(section ? ']' : '=') == std::string::npos);
        for (unsigned char c : name) check(c >= 0x20 && c != 0x7F);
    }
    return 0;
}
