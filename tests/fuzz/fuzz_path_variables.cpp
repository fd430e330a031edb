// Fuzz target: path variables in a package string, expanded over machine
// values chosen by the input (missing, empty, a drive root, the longest that
// fits, one holding '#'), into every kind of destination the runtime uses:
// measuring, a separate buffer, in place, cut short. The result is compared
// with a plain model of the expansion.
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "runtime/package/path_variables.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

struct Machine {
    uint32_t choices;   // three bits per variable
};

const std::string& longValue() {
    static const std::string text = "C:\\" + std::string(PATH_VALUE_CAPACITY - 5, 'v') + "\\";
    return text;
}

// False when the value is missing: the source returns false then.
bool machineValue(const Machine& m, PathVariable v, std::string& out) {
    switch (m.choices >> (3 * unsigned(v)) & 7) {
    case 0: out = "C:\\Windows"; return true;
    case 1: out = "C:\\Folder\\"; return true;
    case 2: out = ""; return true;
    case 3: out = "C:\\"; return true;
    case 4: out = longValue(); return true;
    case 5: out = "#windows#"; return true;
    case 6: out = std::string(PATH_VALUE_CAPACITY + 40, 'w'); return true;   // cut by the source
    default: return false;
    }
}

bool source(void* context, PathVariable variable, char* value, size_t capacity) {
    std::string text;
    if (!machineValue(*static_cast<Machine*>(context), variable, text)) return false;
    size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    memcpy(value, text.data(), n);
    value[n] = 0;
    return true;
}

// The expansion as the runtime documents it: a token between two '#' that
// names a variable becomes its value (cut to a value's capacity, a final
// backslash dropped unless it is a drive root), an unknown token vanishes, a
// missing value keeps the token, a lone '#' stays.
std::string model(const std::string& src, const Machine& m) {
    static const char* const names[] = {"#windows#", "#system#", "#program files#", "#commonfiles#",
                                        "#installdir#", "#sourcedir#", "#date#", "#user programs#"};
    std::string out;
    size_t at = 0;
    for (;;) {
        size_t open = src.find('#', at);
        if (open == std::string::npos) { out += src.substr(at); break; }
        out += src.substr(at, open - at);
        size_t close = src.find('#', open + 1);
        if (close == std::string::npos) { out += src.substr(open); break; }
        std::string token = src.substr(open, close - open + 1), lower = token, value;
        for (char& c : lower) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
        for (int v = 0; v < int(VAR_UNKNOWN); ++v)
            if (lower == names[v] && !machineValue(m, PathVariable(v), value)) value = token;
        if (value.size() > PATH_VALUE_CAPACITY - 1) value.resize(PATH_VALUE_CAPACITY - 1);
        if (value.size() > 3 && value.back() == '\\') value.pop_back();
        out += value;
        at = close + 1;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Three bytes of choices, then the text up to its first NUL.
    if (size < 3) return 0;
    Machine machine{uint32_t(data[0] | data[1] << 8 | (data[2] & 0x7F) << 16)};
    bool smallWork = data[2] & 0x80;
    std::string src(reinterpret_cast<const char*>(data) + 3, size - 3);
    src.resize(strlen(src.c_str()));
    std::string expected = model(src, machine);

    size_t workCapacity = smallWork ? 32 : PATH_WORK_CAPACITY;
    std::vector<char> work(workCapacity);
    size_t kept = expected.size() < workCapacity - 1 ? expected.size() : workCapacity - 1;

    // Measuring only.
    check(expandPathVariablesWith(nullptr, src.c_str(), 0, work.data(), workCapacity, source, &machine) ==
          expected.size());

    // Separate destinations of exactly their size, from one byte to the runtime's path size.
    const size_t sizes[] = {1, 2, 4, 8, 260, expected.size() + 1};
    for (size_t dstSize : sizes) {
        std::vector<char> dst(dstSize, 'x');
        check(expandPathVariablesWith(dst.data(), src.c_str(), dstSize, work.data(), workCapacity, source,
                                      &machine) == expected.size());
        size_t n = kept < dstSize - 1 ? kept : dstSize - 1;
        check(strlen(dst.data()) == n && expected.compare(0, n, dst.data()) == 0);
    }

    // In place, in a buffer of the runtime's path size (or the text's, when longer).
    size_t capacity = src.size() + 1 > 260 ? src.size() + 1 : 260;
    std::vector<char> buffer(capacity);
    memcpy(buffer.data(), src.c_str(), src.size() + 1);
    check(expandPathVariablesWith(buffer.data(), buffer.data(), capacity, work.data(), workCapacity, source,
                                  &machine) == expected.size());
    size_t n = kept < capacity - 1 ? kept : capacity - 1;
    check(strlen(buffer.data()) == n && expected.compare(0, n, buffer.data()) == 0);

    // The backslash helpers the engine applies to such paths.
    appendBackslash(buffer.data(), capacity);
    check(memchr(buffer.data(), 0, capacity) != nullptr);
    stripBackslash(buffer.data());
    return 0;
}
