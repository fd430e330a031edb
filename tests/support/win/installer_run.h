// Running a real installer to its end as a user would: its message boxes
// read and answered, its restart prompt read and answered with Exit.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "format/bytes.h"
#include "tests/support/win/files.h"
#include "tests/support/win/process.h"

struct Outcome {
    int exitCode = 0;
    std::vector<std::string> boxes;           // texts of the message boxes, in order
    // The restart prompt: caption, message, Restart and Exit captions; empty when not shown.
    std::vector<std::string> restartPrompt;
};

// Given a message box's text, the id of the button to click (OK, then
// Cancel, when the box has no such button).
using Responder = std::function<int(const std::string& text)>;
inline int answerOk(const std::string&) { return IDOK; }

// Drives a running installer to its end (60 s at most); other dialogs are
// closed, a wizard product's finish page is left with Exit. The handle stays open.
Outcome driveInstaller(HANDLE process, DWORD pid, const Responder& respond = answerOk);
// Starts the command line and drives it to its end.
Outcome runInstaller(const std::string& commandLine, const char* workingDir = nullptr,
                     const Responder& respond = answerOk);

#ifdef RUNTIME_EXE
// The runtime executable the build made (RUNTIME_EXE is its host path).
inline const Bytes& runtimeImage() {
    static Bytes image = readFile(hostToWine(RUNTIME_EXE));
    return image;
}
#endif
