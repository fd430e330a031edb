// Fuzz target: a registry file of a Wine prefix as pavo check reads it before
// and after a setup, and the value texts its report shows. The server writes
// ASCII with escapes: what it reads from such a file must be UTF-8 a JSON
// report can hold.
#include <stdint.h>

#include <string>

#include <nlohmann/json.hpp>

#include "tool/check/snapshot.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

void reportable(const std::string& text) {
    try {
        (void)nlohmann::json(text).dump();
    } catch (const nlohmann::json::exception&) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    bool ascii = true;
    for (unsigned char c : text) ascii = ascii && c < 0x80;

    Snapshot before, after;
    parseWineRegistry(text, "HKLM", after);
    for (const auto& [lowered, key] : after.keys) {
        check(lowered == lowerAscii(key) && key.compare(0, 5, "HKLM\\") == 0);
        if (ascii) reportable(key);
    }
    for (const auto& [lowered, v] : after.values) {
        check(after.keys.count(lowerAscii(v.key)) == 1);
        check(findValue(after, v.key, v.name) == &v);
        std::string shown = registryText(v.data);
        if (ascii) {
            reportable(v.name);
            reportable(shown);
        }
    }
    // At most every key and value is new against an empty prefix, and nothing against itself.
    std::vector<Change> changes = compareSnapshots(before, after, {});
    check(changes.size() <= after.keys.size() + after.values.size());
    check(compareSnapshots(after, after, {}).empty());
    return 0;
}
