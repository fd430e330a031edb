// Starting, driving and ending the programs under test.
#include "tests/support/win/process.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include "tests/support/win/files.h"
#include "tests/support/win/ui_driver.h"

// Each helper covers one stage of a child process's life: the command line is quoted, the process
// started, its dialogs answered while it runs, and its exit code collected. A caller fills a
// PROCESS_INFORMATION with startProcess, waits or calls driveProcess, then passes the same
// structure to endProcess, which closes the handles. The remaining functions look for processes by
// name or by folder in toolhelp snapshots, for programs whose handle the caller does not hold.
std::string commandLine(const std::string& exe, const std::string& arguments) {
    return "\"" + exe + "\" " + arguments;
}

bool startProcess(const std::string& commandLine, const char* workingDir, PROCESS_INFORMATION* pi) {
    // CreateProcessA takes the command line as a writable buffer, so it gets a copy of the const
    // argument.
    std::string line = commandLine;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    *pi = PROCESS_INFORMATION();
    if (CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, workingDir, &si, pi)) return true;
    ADD_FAILURE() << "cannot start " << commandLine << ": error " << GetLastError();
    return false;
}

int endProcess(HANDLE process, const char* what) {
    // A wait of 0 ms only asks whether the process has already ended, so callers must do their
    // waiting first. A process still running is killed with exit code 99 and the test fails.
    if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) {
        TerminateProcess(process, 99);
        WaitForSingleObject(process, 5000);
        ADD_FAILURE() << what << " did not end";
    }
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    return int(code);
}

// Clearing the structure after closing keeps stale handle values from being used again; the HANDLE
// overload leaves its handle open for the caller.
int endProcess(PROCESS_INFORMATION& pi, const char* what) {
    int code = endProcess(pi.hProcess, what);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    pi = PROCESS_INFORMATION();
    return code;
}

bool driveProcess(HANDLE process, DWORD pid, const DialogStep& step, DWORD ms, DWORD pollMs) {
    for (DWORD t0 = GetTickCount(); GetTickCount() - t0 < ms;) {
        // Wakes when the process ends, when a message arrives for this thread, or after pollMs;
        // the last two both lead to another look at the dialogs.
        if (MsgWaitForMultipleObjects(1, &process, FALSE, pollMs, QS_ALLINPUT) == WAIT_OBJECT_0) return true;
        for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&m);
        HWND answered = step(topWindows(pid, "#32770"));
        if (answered && !waitGone(answered, 5000)) {
            ADD_FAILURE() << "\"" << serverText(answered) << "\" stays open";
            return false;
        }
    }
    // The process may have ended during the last step, after the wait above, so it is asked once
    // more at the deadline.
    return WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
}

DWORD findProcess(const std::function<bool(const std::string& exeName)>& match, DWORD ms) {
    DWORD pid = 0;
    waitUntil([&] {
        // Every poll needs a fresh snapshot, since a snapshot does not show processes started
        // after it was taken.
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        PROCESSENTRY32 entry;
        entry.dwSize = sizeof entry;
        for (BOOL ok = Process32First(snapshot, &entry); ok && !pid; ok = Process32Next(snapshot, &entry))
            if (match(entry.szExeFile)) pid = entry.th32ProcessID;
        CloseHandle(snapshot);
        return pid != 0;
    }, ms);
    return pid;
}

DWORD findProcess(const char* exeName, DWORD ms) {
    return findProcess([&](const std::string& name) { return lstrcmpiA(name.c_str(), exeName) == 0; }, ms);
}

// The program's full path, "" when the process cannot be asked (it ended).
static std::string imagePath(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return "";
    char path[MAX_PATH * 2] = "";
    DWORD size = sizeof path;
    if (!QueryFullProcessImageNameA(process, 0, path, &size)) path[0] = 0;
    CloseHandle(process);
    return path;
}

bool processRunsFrom(const std::string& folder) {
    // The added backslash keeps neighbours apart: "C:\App" becomes "c:\app\", which does not match
    // "c:\application\x.exe". An empty image path cannot match either.
    std::string prefix = lowerCase(folder) + "\\";
    bool found = false;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL ok = Process32First(snapshot, &entry); ok && !found; ok = Process32Next(snapshot, &entry))
        found = lowerCase(imagePath(entry.th32ProcessID)).rfind(prefix, 0) == 0;
    CloseHandle(snapshot);
    return found;
}
