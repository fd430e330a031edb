// The installer's switches, parsed from the command line without program name.
// /Q, /D= and /L= are for deployment: an unattended run, its destination
// and a text log of it.
#pragma once
#include <stddef.h>

struct CommandLine {
    int afterRestartLanguage;   // /Bn, 0 = normal run
    bool isTemporaryCopy;       // /DEL
    bool noLaunchAtEnd;         // /N
    bool ignoreDataErrors;      // /R
    bool forceWizard;           // /V
    bool packagePathGiven;      // /S
    bool unattended;            // /Q: no pages, no questions
    bool destinationGiven;      // /D=path (empty when it did not fit)
    unsigned char scopeChoice;  // an "either" package: SCOPE_CHOICE_ALL_USERS (/ALLUSERS), SCOPE_CHOICE_CURRENT_USER (/CURRENTUSER)
    char packagePath[260];
    char destination[260];
    char logPath[260];          // /L=path, empty = no log
};

enum { SCOPE_CHOICE_NONE, SCOPE_CHOICE_ALL_USERS, SCOPE_CHOICE_CURRENT_USER };

// Never fails; malformed switches are ignored or take partial effect.
void parseCommandLine(const char* text, CommandLine& out);

// Copies one value (quoted, or up to the next space) into a bounded buffer that
// always ends with a terminator; returns the position after the token.
const char* readToken(const char* text, char* buffer, size_t capacity);
