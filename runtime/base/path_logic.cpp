// Portable path decisions: temporary names, folder levels, drive roots.
#include "runtime/base/path_logic.h"

#include <string.h>

namespace {

// Answers path questions from the text alone, without asking the file system. Only the backslash
// separates components, and case folding covers just A to Z. The editing functions work in place
// and leave the path unchanged when they return false.
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

}  // namespace

const char* lastComponent(const char* path) {
    const char* last = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\') last = p + 1;
    return last;
}

bool replaceExtension(char* path, size_t capacity, const char* extension) {
    char* component = const_cast<char*>(lastComponent(path));
    char* dot = nullptr;
    for (char* p = component; *p; ++p)
        if (*p == '.') dot = p;
    size_t keep = dot ? size_t(dot - path) : strlen(path);
    size_t add = strlen(extension);
    // The 1 is the terminator: C:\a.b\run.exe with .tmp keeps 10 characters and adds 4, so the
    // capacity must be at least 15.
    if (keep + add + 1 > capacity) return false;
    memcpy(path + keep, extension, add + 1);
    return true;
}

bool advanceTemporaryName(char* path) {
    size_t n = strlen(path);
    if (n == 0) return false;
    char& c = path[n - 1];
    if (c < 'A' || c >= 'Z') return false;
    ++c;
    return true;
}

long firstLevelEnd(const char* path) {
    size_t n = strlen(path);
    size_t from = 0;
    // The search starts behind the prefix, whose own backslashes end no level: C:\a\b gives 4,
    // \\srv\share gives 5, and C:\a gives -1.
    if (n >= 2 && path[0] == '\\' && path[1] == '\\') from = 2;
    else if (n >= 3 && path[1] == ':' && path[2] == '\\') from = 3;
    for (size_t i = from; i < n; ++i)
        if (path[i] == '\\') return long(i);
    return -1;
}

void cutToDriveRoot(char* path) {
    if (path[0] && path[1] == ':' && path[2] == '\\') path[3] = 0;
}

bool isSelfRegisteringLibrary(const char* path) {
    size_t n = strlen(path);
    if (n <= 4) return false;
    const char* tail = path + n - 4;
    char t[5];
    for (int i = 0; i < 4; ++i) t[i] = lower(tail[i]);
    t[4] = 0;
    return memcmp(t, ".reg", 4) != 0 && memcmp(t, ".tlb", 4) != 0;
}

int compareVersions(unsigned long ms1, unsigned long ls1, unsigned long ms2, unsigned long ls2) {
    if (ms1 != ms2) return ms1 < ms2 ? -1 : 1;
    if (ls1 != ls2) return ls1 < ls2 ? -1 : 1;
    return 0;
}
