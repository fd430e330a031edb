// The installer's switches, parsed from the command line without program name.
// /Q, /D= and /L= are for deployment: an unattended run, its destination
// and a text log of it; /LANG= chooses the language.
#pragma once
#include <stddef.h>
#include <stdint.h>

constexpr size_t SWITCH_VALUE_CAPACITY = 260;

struct CommandLine {
    int afterRestartLanguage;   // /Bn, 0 = normal run
    bool isTemporaryCopy;       // /DEL
    bool noLaunchAtEnd;         // /N
    bool ignoreDataErrors;      // /R
    bool forceWizard;           // /V
    bool packagePathGiven;      // /S
    bool unattended;            // /Q: no pages, no questions
    bool destinationGiven;      // /D=path (empty when it did not fit)
    uint16_t language;          // /LANG=id, 0 = the user's
    unsigned char scopeChoice;  // an "either" package: SCOPE_CHOICE_ALL_USERS (/ALLUSERS), SCOPE_CHOICE_CURRENT_USER (/CURRENTUSER)
    bool logGiven;              // /L=path (empty when it did not fit)
    char packagePath[SWITCH_VALUE_CAPACITY];
    char destination[SWITCH_VALUE_CAPACITY];
    char logPath[SWITCH_VALUE_CAPACITY];          // /L=path, empty = no log
};

enum { SCOPE_CHOICE_NONE, SCOPE_CHOICE_ALL_USERS, SCOPE_CHOICE_CURRENT_USER };

// Never fails; malformed switches are ignored or take partial effect. The
// text is split into arguments as Windows splits it, so a switch quoted whole
// ("/D=C:\a b") reads as one with its value quoted (/D="C:\a b").
void parseCommandLine(const char* text, CommandLine& out);

// One argument as Windows' own rules split a command line: blanks outside
// quotes end it, quotes anywhere in it group and vanish, 2n backslashes before
// a quote stand for n and 2n+1 for n and a literal quote, and "" inside quotes
// is a quote. Writes it terminated into buffer (capacity > 0); *fits is false
// when it was cut. Returns where the next argument starts.
const char* readArgument(const char* text, char* buffer, size_t capacity, bool* fits);
