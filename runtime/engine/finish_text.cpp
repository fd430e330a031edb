// Command lines, names and lists of the end of an installation, free of Win32.
#include "runtime/engine/finish_text.h"

#include <string.h>

#include "runtime/base/path_logic.h"
#include "runtime/base/string_scan.h"

namespace {

// Appends several texts, or none when they do not all fit.
bool appendAll(char* dst, size_t capacity, const char* const* parts, int count) {
    // The total length is measured before anything is written, so a failure leaves dst as it was.
    // dst must already be a terminated string, and the +1 keeps room for its zero.
    size_t have = strlen(dst), total = have;
    for (int i = 0; i < count; ++i) total += strlen(parts[i]);
    if (total + 1 > capacity) return false;
    for (int i = 0; i < count; ++i) appendText(dst, capacity, parts[i]);
    return true;
}

// Digits come out lowest first and are then reversed: 305 is collected as 5, 0, 3. The do loop
// gives "0" for zero, and a 32-bit value needs at most 11 bytes with its terminator.
void formatNumber(char* out, unsigned value) {
    char digits[12];
    int n = 0;
    do { digits[n++] = char('0' + value % 10); value /= 10; } while (value);
    for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
    out[n] = 0;
}

}  // namespace

bool appendCommandPath(char* dst, size_t capacity, const char* path) {
    // Quotes are added only for a path with a space that does not already begin with a quote, so
    // quoting is not doubled.
    bool quote = findChar(path, ' ') != nullptr && path[0] != '"';
    const char* parts[] = {quote ? "\"" : "", path, quote ? "\"" : ""};
    return appendAll(dst, capacity, parts, 3);
}

bool buildCommandLine(char* dst, size_t capacity, const char* program, const char* arguments) {
    // With no room even for a terminator, dst must not be touched.
    if (!capacity) return false;
    dst[0] = 0;
    if (!appendCommandPath(dst, capacity, program)) return false;
    if (arguments && arguments[0]) {
        const char* parts[] = {" ", arguments};
        // Clearing dst here keeps a caller from starting the program without its arguments.
        if (!appendAll(dst, capacity, parts, 2)) { dst[0] = 0; return false; }
    }
    return true;
}

bool buildRegisterCommand(char* dst, size_t capacity, const char* path) {
    if (!copyText(dst, capacity, "regsvr32 /s ")) return false;
    if (appendCommandPath(dst, capacity, path)) return true;
    // Removes the "regsvr32 /s " already copied, so that a failure leaves no command without a
    // path.
    dst[0] = 0;
    return false;
}

void cutAtPlaceholder(char* command) {
    // The quoted form is looked for first, since cutting at the bare %1 would leave a stray
    // opening quote. A command ending in "%1" keeps the space before it, and anything after the
    // placeholder is dropped.
    const char* at = findText(command, "\"%1\"");
    if (!at) at = findText(command, "%1");
    if (at) command[at - command] = 0;
}

const char* documentExtension(const char* path) {
    const char* dot = nullptr;
    for (const char* p = path; *p; ++p)
        if (*p == '.') dot = p;
    // The last dot counts, so "a.final.doc" gives ".doc". Without a dot the result is ".", never
    // null.
    return dot ? dot : ".";
}

void formatRunOnceName(char* out, int counter) {
    copyText(out, RUN_ONCE_NAME_CAPACITY, "MirelLaunch");
    // Keeps the suffix at three digits: 42 gives 042, 1007 wraps to 007 and a negative counter
    // gives 000.
    unsigned n = counter < 0 ? 0u : unsigned(counter) % 1000;
    char digits[4] = {char('0' + n / 100), char('0' + n / 10 % 10), char('0' + n % 10), 0};
    appendText(out, RUN_ONCE_NAME_CAPACITY, digits);
}

bool buildAfterRestartCommand(char* dst, size_t capacity, const char* copyPath, int languageNumber,
                              bool noLaunchAtEnd) {
    if (!capacity) return false;
    dst[0] = 0;
    char number[12];
    formatNumber(number, languageNumber < 0 ? 0u : unsigned(languageNumber));
    // Language 2 with noLaunchAtEnd gives the copy's path followed by " /B2 /DEL /N"; a negative
    // number is written as 0.
    const char* parts[] = {" /B", number, " /DEL", noLaunchAtEnd ? " /N" : ""};
    if (appendCommandPath(dst, capacity, copyPath) && appendAll(dst, capacity, parts, 4)) return true;
    dst[0] = 0;
    return false;
}

bool buildHandOverCommand(char* dst, size_t capacity, const char* copyPath, const char* packagePath,
                          const char* extra) {
    if (!capacity) return false;
    dst[0] = 0;
    // The package path is always quoted. extra follows /DEL directly, so it must bring its own
    // leading space, and it may be empty but not null.
    const char* parts[] = {" /S\"", packagePath, "\" /DEL", extra};
    if (appendCommandPath(dst, capacity, copyPath) && appendAll(dst, capacity, parts, 4)) return true;
    dst[0] = 0;
    return false;
}

namespace {

// Only the last path component is searched, so a dot in a folder name is not taken for an
// extension; nullptr when there is none.
char* extensionOf(char* name) {
    char* dot = nullptr;
    for (char* p = const_cast<char*>(lastComponent(name)); *p; ++p)
        if (*p == '.') dot = p;
    return dot;
}

}  // namespace

void adoptSavedExtension(char* name, const char* saved) {
    char* own = extensionOf(name);
    const char* theirs = extensionOf(const_cast<char*>(saved));
    // The name is changed in place, so a longer extension is refused because it could run past the
    // space the name has. "Tool.lnk" can become "Tool.pif".
    if (!own || !theirs || strlen(theirs) > strlen(own)) return;
    memmove(own, theirs, strlen(theirs) + 1);
}

bool nextGroup(GroupCursor& cursor, char* out, size_t capacity) {
    if (!cursor.at) return false;
    // An empty group ends the list, except as the very first one: "" yields one empty group, and
    // "A;;B" yields only "A".
    if (cursor.started && (!*cursor.at || *cursor.at == ';')) {
        cursor.at = nullptr;
        return false;
    }
    cursor.started = true;
    const char* end = findChar(cursor.at, ';');
    size_t n = end ? size_t(end - cursor.at) : strlen(cursor.at);
    // A group that does not fit ends the whole walk rather than being cut short or skipped.
    if (n + 1 > capacity) {
        cursor.at = nullptr;
        return false;
    }
    memcpy(out, cursor.at, n);
    out[n] = 0;
    // Null marks the end, so after "A;B" has given "A" and "B" the next call returns false.
    cursor.at = end ? end + 1 : nullptr;
    return true;
}

// Counts the backslashes, so "Tools" has depth 0 and "Tools\Extra" depth 1. A special group is 0
// whatever its text.
int groupDepth(const char* group, bool special) {
    if (special) return 0;
    int depth = 0;
    for (const char* p = group; *p; ++p)
        if (*p == '\\') ++depth;
    return depth;
}
