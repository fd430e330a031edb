// The uninstall log's byte layout, free of Win32 so it is tested natively.
#include "format/log_layout.h"

#include <string.h>

#include "format/byte_order.h"

namespace {

// Bytes outside A to Z pass unchanged, so accented letters must match exactly.
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool startsWithFolded(const char* text, const char* prefix, size_t n) {
    // A text shorter than the prefix ends the comparison at its terminator; prefix must hold n
    // characters.
    for (size_t i = 0; i < n; ++i)
        if (!text[i] || lower(text[i]) != lower(prefix[i])) return false;
    return true;
}

const char* lastBackslash(const char* from) {
    const char* last = nullptr;
    for (const char* p = from; *p; ++p)
        if (*p == '\\') last = p;
    return last;
}

}  // namespace

void encodeLogHeader(uint8_t* out, uint16_t type, uint16_t flags, uint32_t length) {
    putU16(out, type);
    putU16(out + 2, flags);
    putU32(out + 4, length);
}

size_t encodeCountedString(uint8_t* out, size_t capacity, const char* text, size_t length) {
    // capacity < 2 is tested before the subtraction that would wrap. An empty text still yields 2,
    // so 0 can only mean failure.
    if (length > 0xFFFF || capacity < 2 || length > capacity - 2) return 0;
    putU16(out, uint16_t(length));
    memcpy(out + 2, text, length);
    return length + 2;
}

bool splitLogPath(const char* path, const char* destinationDir, char* folder, size_t capacity, const char** name) {
    // Taken from the whole path, so *name is set even when the folder does not fit.
    const char* slash = lastBackslash(path);
    *name = slash ? slash + 1 : path;
    size_t base = strlen(destinationDir);
    const char* from = path;
    size_t length;
    // An empty destinationDir would match any path, hence the test of base.
    if (base && startsWithFolded(path, destinationDir, base)) {
        // ".", or "." and the relative folder with the backslash before it.
        const char* rest = path + base;
        // With "C:\App\" and "C:\App\sub\x.dll", rest is "sub\x.dll" and end - rest is 3; the
        // length 5 is that of ".\sub".
        const char* end = lastBackslash(rest);
        length = end ? size_t(end - rest) + 2 : 1;
        if (length + 1 > capacity) return false;
        folder[0] = '.';
        if (end) {
            folder[1] = '\\';
            memcpy(folder + 2, rest, size_t(end - rest));
        }
        folder[length] = 0;
        return true;
    }
    // A path without a backslash gets an empty folder; "C:\x.txt" gets "C:".
    length = slash ? size_t(slash - from) : 0;
    if (length + 1 > capacity) return false;
    memcpy(folder, from, length);
    folder[length] = 0;
    return true;
}

size_t encodeFileRecord(uint8_t* out, size_t capacity, const char* path, const char* destinationDir,
                        uint8_t attributes) {
    // Half of 1045 is 522 bytes, room for a folder of 521 characters and its terminator.
    char folder[LOG_RECORD_CAPACITY / 2];
    const char* name = nullptr;
    if (!splitLogPath(path, destinationDir, folder, sizeof folder, &name)) return 0;
    size_t a = encodeCountedString(out, capacity, folder, strlen(folder));
    if (!a) return 0;
    size_t b = encodeCountedString(out + a, capacity - a, name, strlen(name));
    // The strings may fill the buffer exactly, which leaves no byte for the attributes.
    if (!b || a + b >= capacity) return 0;
    out[a + b] = attributes;
    return a + b + 1;
}

size_t encodeShortcutRecord(uint8_t* out, size_t capacity, uint8_t depth, const char* folder, const char* name) {
    if (capacity < 1) return 0;
    out[0] = depth;
    size_t a = encodeCountedString(out + 1, capacity - 1, folder, strlen(folder));
    if (!a) return 0;
    // The first string took at most capacity - 1 bytes, so this remainder cannot wrap. Folder "ab"
    // and name "c" make 1 + 4 + 3 = 8 bytes.
    size_t b = encodeCountedString(out + 1 + a, capacity - 1 - a, name, strlen(name));
    if (!b) return 0;
    return 1 + a + b;
}
