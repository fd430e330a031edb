// Drives another process's windows from a test: find by class and process,
// read texts across processes, click with posted messages.
#pragma once
#include <windows.h>
#include <string>
#include <gtest/gtest.h>

template <class F> HWND waitFor(F pred, DWORD ms) {
    for (DWORD t0 = GetTickCount();; Sleep(10)) {
        if (HWND h = pred()) return h;
        if (GetTickCount() - t0 >= ms) return nullptr;
    }
}

inline HWND findTop(const char* cls, const char* title, DWORD pid) {
    for (HWND h = nullptr; (h = FindWindowExA(nullptr, h, cls, title));) {
        DWORD p = 0;
        GetWindowThreadProcessId(h, &p);
        if ((!pid || p == pid) && IsWindowVisible(h)) return h;
    }
    return nullptr;
}

inline std::string windowText(HWND h) {
    DWORD_PTR n = 0, got = 0;
    SendMessageTimeoutA(h, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &n);
    std::string s(n + 1, '\0');
    SendMessageTimeoutA(h, WM_GETTEXT, s.size(), (LPARAM)&s[0], SMTO_ABORTIFHUNG, 5000, &got);
    s.resize(got);
    return s;
}

// Posted, so a button that opens a modal box does not block the driver.
inline bool click(HWND dialog, int id) {
    HWND b = GetDlgItem(dialog, id);
    return b && IsWindowEnabled(b) && PostMessageA(b, BM_CLICK, 0, 0);
}

// Converts a host path to the Z: drive path Wine maps the host's root to.
inline std::string hostToWine(const std::string& path) {
    if (path.empty() || path[0] != '/') return path;
    std::string s = "Z:" + path;
    for (char& c : s) if (c == '/') c = '\\';
    return s;
}

// The exit code of a started program, ended first (a failure) when it still
// runs; its handles are closed.
inline int endProcess(PROCESS_INFORMATION& pi, const char* what) {
    if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 99);
        ADD_FAILURE() << what << " did not end";
    }
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return int(code);
}
