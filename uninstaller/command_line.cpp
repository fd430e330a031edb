// Parsing of the uninstaller's switches.
#include "uninstaller/command_line.h"

#include <string.h>

namespace {

// Only ASCII letters change; other bytes pass through, so no locale is needed.
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// The next word, quotes removed; false at the end of the line or when it does not fit.
bool nextWord(const char*& line, char* word, size_t capacity, bool* cut) {
    while (*line == ' ' || *line == '\t') ++line;
    if (!*line) return false;
    size_t n = 0;
    bool quoted = false;
    *cut = false;
    // A blank ends the word only outside quotes: a"b c"d becomes ab cd, and an unclosed quote runs
    // to the end of the line.
    for (; *line && (quoted || (*line != ' ' && *line != '\t')); ++line) {
        if (*line == '"') {
            quoted = !quoted;
            continue;
        }
        // One byte is kept for the terminator. Characters that do not fit are still consumed, so
        // the next call starts at the next word and not inside this one.
        if (n + 1 < capacity) word[n++] = *line;
        else *cut = true;
    }
    word[n] = 0;
    return true;
}

// The name must be given in upper case, since only the word is converted. A word shorter than the
// name fails at its own terminator, so nothing behind it is read.
bool isSwitch(const char* word, const char* name) {
    if (word[0] != '/' && word[0] != '-') return false;
    size_t i = 0;
    for (; name[i]; ++i)
        if (upper(word[i + 1]) != name[i]) return false;
    return word[i + 1] == 0;
}

}  // namespace

bool parseUninstallerArguments(const char* line, UninstallerArguments& out) {
    memset(&out, 0, sizeof out);
    char word[ARGUMENT_PATH_CAPACITY];
    bool cut = false;
    while (nextWord(line, word, sizeof word, &cut)) {
        if (isSwitch(word, "Q") || isSwitch(word, "QUIET")) {
            out.quiet = true;
        } else if (isSwitch(word, "_RESTART")) {
            out.restartPending = true;
        } else if (isSwitch(word, "_FINISH")) {
            out.finish = true;
            if (!nextWord(line, word, sizeof word, &cut)) return false;
            uint32_t pid = 0;
            for (const char* p = word; *p; ++p) {
                // Testing before the multiplication keeps the value within 32 bits: the largest
                // number that passes is 400000000 * 10 + 9 = 4000000009.
                if (*p < '0' || *p > '9' || pid > 400000000u) return false;
                pid = pid * 10 + uint32_t(*p - '0');
            }
            out.waitForProcess = pid;
            // A shortened path could name a different file, so a cut one is refused like an empty
            // one.
            if (!nextWord(line, out.originalPath, sizeof out.originalPath, &cut) || cut || !out.originalPath[0])
                return false;
        }
    }
    return true;
}

bool formatFinishArguments(char* out, size_t capacity, uint32_t processId, const char* originalPath, bool restart,
                           bool quiet) {
    char digits[12];
    int n = 0;
    // Digits are collected last first, 407 as 7, 0, 4, and written out backwards below. The do
    // loop gives process id 0 its one digit.
    do {
        digits[n++] = char('0' + processId % 10);
        processId /= 10;
    } while (processId);
    size_t used = 0;
    auto put = [&](const char* text, size_t length) {
        // Keeping used below capacity leaves room for the terminator and stops the subtraction
        // from wrapping.
        if (length >= capacity - used) return false;
        memcpy(out + used, text, length);
        used += length;
        out[used] = 0;
        return true;
    };
    if (capacity == 0 || !put("/_FINISH ", 9)) return false;
    while (n)
        if (!put(&digits[--n], 1)) return false;
    // The quotes let nextWord read a path with blanks back as one word.
    if (!put(" \"", 2) || !put(originalPath, strlen(originalPath)) || !put("\"", 1)) return false;
    if (restart && !put(" /_RESTART", 10)) return false;
    return !quiet || put(" /Q", 3);
}
