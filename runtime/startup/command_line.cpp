// Command-line switches: /B n, /DEL, /N, /R, /S path, /V, and for deployment
// /Q, /D=path, /L=path, /LANG=id, /ALLUSERS, /CURRENTUSER.
#include "runtime/startup/command_line.h"
#include <string.h>

#include "runtime/base/bounded_text.h"
#include "runtime/package/language_match.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// A whole switch may be quoted ("/D=C:\a b"), so no switch is longer than its
// value and a few letters.
constexpr size_t ARGUMENT_CAPACITY = 272;

// The value of /D= or /L=: one that does not fit is dropped whole, never used
// cut; one of 259 characters leaves no room for the final backslash.
void takeValue(const char* value, bool fits, char* out) {
    if (!fits || !copyText(out, SWITCH_VALUE_CAPACITY - 1, value)) out[0] = 0;
}

}  // namespace

const char* readArgument(const char* text, char* buffer, size_t capacity, bool* fits) {
    // used is the argument's length so far; what lies beyond the buffer is dropped.
    size_t used = 0, slashes = 0;
    bool quoted = false;
    auto put = [&](char c) {
        if (used + 1 < capacity) buffer[used] = c;
        ++used;
    };
    for (char c; (c = *text) && (quoted || !isBlank(c)); ++text) {
        if (c != '"') {
            slashes = c == '\\' ? slashes + 1 : 0;
            put(c);
            continue;
        }
        // Of 2n backslashes before a quote n stay and the quote groups; of
        // 2n+1, n stay and the quote is literal, as is "" inside quotes.
        used -= (slashes + 1) / 2;
        if (slashes & 1) put('"');
        else if (quoted && text[1] == '"') put(*++text);
        else quoted = !quoted;
        slashes = 0;
    }
    *fits = used < capacity;
    buffer[*fits ? used : capacity - 1] = 0;
    while (isBlank(*text)) ++text;
    return text;
}

void parseCommandLine(const char* text, CommandLine& out) {
    memset(&out, 0, sizeof out);
    if (!text) return;
    char word[ARGUMENT_CAPACITY];
    bool fits;
    while (isBlank(*text)) ++text;
    while (*text) {
        text = readArgument(text, word, sizeof word, &fits);
        const char* p = word;
        if (*p != '-' && *p != '/') return;
        while (*p == '-' || *p == '/') {
            char letter = upper(p[1]);
            const char* own = letter ? p + 2 : p + 1;
            switch (letter) {
            case 'B':
                out.afterRestartLanguage = 0;
                if (isDigit(own[0])) {
                    out.afterRestartLanguage = own[0] - '0';
                    if (isDigit(own[1])) out.afterRestartLanguage = out.afterRestartLanguage * 10 + own[1] - '0';
                }
                break;
            case 'D':
                if (own[0] == '=') {
                    takeValue(own + 1, fits, out.destination);
                    out.destinationGiven = true;
                    own = "";
                } else if (upper(own[0]) == 'E' && upper(own[1]) == 'L') {
                    out.isTemporaryCopy = true;
                }
                break;
            // /ALLUSERS and /CURRENTUSER, by their first letter as every switch.
            case 'A': out.scopeChoice = SCOPE_CHOICE_ALL_USERS; break;
            case 'C': out.scopeChoice = SCOPE_CHOICE_CURRENT_USER; break;
            case 'L':
                if (own[0] == '=') {
                    takeValue(own + 1, fits, out.logPath);
                    out.logGiven = true;
                    own = "";
                } else if (upper(own[0]) == 'A' && upper(own[1]) == 'N' && upper(own[2]) == 'G' && own[3] == '=') {
                    out.language = parseLanguageId(own += 4);
                }
                break;
            case 'Q': out.unattended = true; break;
            case 'N': out.noLaunchAtEnd = true; break;
            case 'R':
                if (!own[0]) out.ignoreDataErrors = true;
                break;
            case 'S':
                // Glued ("/Spath", "/S"path"", "/S path" quoted whole) or the
                // next argument; cut to fit.
                while (isBlank(*own)) ++own;
                if (own[0]) {
                    copyTruncated(out.packagePath, own);
                } else {
                    text = readArgument(text, out.packagePath, sizeof out.packagePath, &fits);
                }
                out.packagePathGiven = true;
                own = "";
                break;
            case 'V': out.forceWizard = true; break;
            default: break;
            }
            p = own;
            while (*p && *p != '-' && *p != '/') ++p;
        }
    }
}
