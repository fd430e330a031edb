// strchr, strrchr, strstr and strnlen for the runtime, which links no C library
// beyond the few memory functions of startup/lean_crt_win.cpp.
#pragma once
#include <stddef.h>
#include <string.h>

inline const char* findChar(const char* text, char c) {
    return static_cast<const char*>(memchr(text, c, strlen(text)));
}
inline char* findChar(char* text, char c) { return static_cast<char*>(memchr(text, c, strlen(text))); }

inline char* findLastChar(char* text, char c) {
    char* last = nullptr;
    for (; *text; ++text)
        if (*text == c) last = text;
    return last;
}

inline const char* findText(const char* text, const char* wanted) {
    size_t n = strlen(wanted);
    for (; *text; ++text)
        if (memcmp(text, wanted, n) == 0) return text;
    return n == 0 ? text : nullptr;
}

inline size_t boundedLength(const char* text, size_t capacity) {
    const void* end = memchr(text, 0, capacity);
    return end ? size_t(static_cast<const char*>(end) - text) : capacity;
}
