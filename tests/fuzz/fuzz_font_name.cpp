// Fuzz target: the full name of a font the package installs, read from its
// naming table through a bounded reader, then the registry value name made
// from it at the capacities the engine and the edge cases give.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "runtime/base/font_name.h"

namespace {

struct Font {
    const uint8_t* data;
    size_t size;
};

int readFont(void* context, uint32_t offset, uint8_t* buffer, uint32_t n) {
    const Font& f = *static_cast<const Font*>(context);
    if (offset > f.size || n > f.size - offset) return 1;
    memcpy(buffer, f.data + offset, n);
    return 0;
}

void check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Font font{data, size};
    std::vector<char> name(FONT_NAME_CAPACITY, 'x');
    readFontNameWith(readFont, &font, name.data());
    check(memchr(name.data(), 0, name.size()) != nullptr);

    static const char suffix[] = " (TrueType)";
    const size_t capacities[] = {0, sizeof suffix - 1, sizeof suffix, sizeof suffix + 1, 32, FONT_NAME_CAPACITY + 16};
    for (size_t capacity : capacities) {
        // Exactly sized, so a write past the capacity is caught.
        std::vector<char> value(capacity ? capacity : 1);
        if (!fontValueName(value.data(), capacity, name.data())) continue;
        size_t n = strnlen(value.data(), capacity);
        check(n < capacity && n >= sizeof suffix - 1 && memcmp(value.data() + n - (sizeof suffix - 1), suffix, sizeof suffix - 1) == 0);
    }
    return 0;
}
