// Programs under test started, driven through their dialogs to their end,
// and ended; and the processes of the session looked up by name or folder.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// "\"exe\" arguments", as a user's shortcut would start it.
std::string commandLine(const std::string& exe, const std::string& arguments = "");
// Starts the command line (its program first); false, and a test failure, when it cannot.
bool startProcess(const std::string& commandLine, const char* workingDir, PROCESS_INFORMATION* pi);
// The exit code of a started program, ended first (a test failure naming
// `what`) when it still runs. The PROCESS_INFORMATION form closes its handles.
int endProcess(HANDLE process, const char* what);
int endProcess(PROCESS_INFORMATION& pi, const char* what);

// Given the process's visible dialogs and message boxes (class "#32770",
// front to back, maybe none), answers one and returns it, or returns nullptr.
using DialogStep = std::function<HWND(const std::vector<HWND>& dialogs)>;

// Drives a running process until it ends or `ms` pass: every `pollMs` it
// hands the process's dialogs to `step` and waits until the one answered is
// gone. This thread's own windows keep answering meanwhile (the program may
// send them messages). False when the process still runs at the end, or when
// an answered dialog stayed open (a test failure).
bool driveProcess(HANDLE process, DWORD pid, const DialogStep& step, DWORD ms = 60000, DWORD pollMs = 20);

// The first running process whose file name (no folder) matches, waited for
// up to `ms`; 0 when none.
DWORD findProcess(const std::function<bool(const std::string& exeName)>& match, DWORD ms = 0);
DWORD findProcess(const char* exeName, DWORD ms);
// Whether a process runs whose program lies below `folder`.
bool processRunsFrom(const std::string& folder);
