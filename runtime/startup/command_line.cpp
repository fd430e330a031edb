// Command-line switches: /B n, /DEL, /N, /R, /S path, /V, and for deployment
// /Q, /D=path, /L=path, /ALLUSERS, /CURRENTUSER.
#include "runtime/startup/command_line.h"
#include <string.h>

static bool isDigit(char c) { return c >= '0' && c <= '9'; }
static char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

const char* readToken(const char* text, char* buffer, size_t capacity) {
    size_t used = 0;
    if (capacity) buffer[0] = 0;
    while (*text == ' ') ++text;
    char end = ' ';
    if (*text == '"') { end = '"'; ++text; }
    while (*text && *text != end) {
        if (used + 1 < capacity) buffer[used++] = *text;
        ++text;
    }
    if (capacity) buffer[used] = 0;
    if (end == '"' && *text == '"') ++text;
    return text;
}

// "=value" of /D= and /L=: read like /S, but right after the "="; a value
// that does not fit is dropped whole, never used cut.
static const char* readAssigned(const char* own, char* buffer, size_t capacity) {
    buffer[0] = 0;
    if (own[1] == ' ' || !own[1]) return own + 1;
    own = readToken(own + 1, buffer, capacity);
    if (strlen(buffer) >= capacity - 1) buffer[0] = 0;
    return own;
}

void parseCommandLine(const char* text, CommandLine& out) {
    memset(&out, 0, sizeof out);
    if (!text) return;
    while (*text == ' ') ++text;
    while (*text == '-' || *text == '/') {
        char letter = upper(text[1]);
        const char* own = letter ? text + 2 : text + 1;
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
                own = readAssigned(own, out.destination, sizeof out.destination);
                out.destinationGiven = true;
            } else if (upper(own[0]) == 'E' && upper(own[1]) == 'L') {
                out.isTemporaryCopy = true;
            }
            break;
        // /ALLUSERS and /CURRENTUSER, by their first letter as every switch.
        case 'A': out.scopeChoice = SCOPE_CHOICE_ALL_USERS; break;
        case 'C': out.scopeChoice = SCOPE_CHOICE_CURRENT_USER; break;
        case 'L':
            if (own[0] == '=') own = readAssigned(own, out.logPath, sizeof out.logPath);
            break;
        case 'Q': out.unattended = true; break;
        case 'N': out.noLaunchAtEnd = true; break;
        case 'R':
            if (own[0] == ' ' || own[0] == 0) out.ignoreDataErrors = true;
            break;
        case 'S':
            own = readToken(own, out.packagePath, sizeof out.packagePath);
            out.packagePathGiven = true;
            break;
        case 'V': out.forceWizard = true; break;
        default: break;
        }
        text = own;
        while (*text && *text != ' ' && *text != '-' && *text != '/') ++text;
        while (*text == ' ') ++text;
    }
}
