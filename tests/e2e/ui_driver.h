// Drives another process's windows from a test: find by class and process,
// read texts across processes, click with posted messages.
#pragma once
#include <windows.h>
#include <string>
#include <vector>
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

// ---- The wizard's windows, keys and the screen ----------------------------

// Waits until pred() holds; false at the deadline.
template <class F> bool waitUntil(F pred, DWORD ms) {
    return waitFor([&]() -> HWND { return pred() ? HWND(1) : nullptr; }, ms) != nullptr;
}

struct FoundWindows { DWORD pid; std::vector<HWND> windows; };
inline BOOL CALLBACK collectTopWindow(HWND h, LPARAM p) {
    FoundWindows* f = reinterpret_cast<FoundWindows*>(p);
    DWORD owner = 0;
    GetWindowThreadProcessId(h, &owner);
    if (owner == f->pid && IsWindowVisible(h)) f->windows.push_back(h);
    return TRUE;
}

// The visible top-level windows of a process, message boxes included.
inline std::vector<HWND> topWindows(DWORD pid) {
    FoundWindows found{pid, {}};
    EnumWindows(collectTopWindow, LPARAM(&found));
    return found.windows;
}

// A message box of the process (a dialog with the static text 0xFFFF), or null.
inline HWND findMessageBox(DWORD pid) {
    for (HWND h : topWindows(pid))
        if (GetDlgItem(h, 0xFFFF)) return h;
    return nullptr;
}

struct ControlSearch { int id; HWND hit; };
inline BOOL CALLBACK matchControl(HWND h, LPARAM p) {
    ControlSearch* s = reinterpret_cast<ControlSearch*>(p);
    if (GetDlgCtrlID(h) != s->id || !IsWindowVisible(h)) return TRUE;
    s->hit = h;
    return FALSE;
}

// A visible descendant with this control id under root, depth first.
inline HWND findDescendant(HWND root, int id) {
    ControlSearch s{id, nullptr};
    EnumChildWindows(root, matchControl, LPARAM(&s));
    return s.hit;
}

// A control of the process's windows other than its message boxes.
inline HWND findControl(DWORD pid, int id) {
    for (HWND h : topWindows(pid))
        if (!GetDlgItem(h, 0xFFFF))
            if (HWND c = findDescendant(h, id)) return c;
    return nullptr;
}

inline bool clickWindow(HWND button) {
    return button && IsWindowEnabled(button) && PostMessageA(button, BM_CLICK, 0, 0);
}

// A key as the focused window of the process's thread receives it.
inline bool pressKey(DWORD threadId, WPARAM key) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(threadId, &info) || !info.hwndFocus) return false;
    return PostMessageA(info.hwndFocus, WM_KEYDOWN, key, 1) && PostMessageA(info.hwndFocus, WM_KEYUP, key, 0xC0000001);
}

// The screen as 0x00RRGGBB pixels, rows from the top.
struct Screenshot {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    // The smallest rectangle holding every pixel of this colour inside `within`;
    // empty (right <= left) when there is none.
    RECT boxOf(uint32_t rgb, RECT within) const {
        RECT box = {within.right, within.bottom, within.left, within.top};
        for (int y = within.top; y < within.bottom; ++y)
            for (int x = within.left; x < within.right; ++x)
                if (at(x, y) == rgb) {
                    if (x < box.left) box.left = x;
                    if (y < box.top) box.top = y;
                    if (x + 1 > box.right) box.right = x + 1;
                    if (y + 1 > box.bottom) box.bottom = y + 1;
                }
        return box;
    }
    RECT whole() const { return RECT{0, 0, width, height}; }
};

// Copies the screen, as any process of the session may (PrintWindow across
// processes gives black under Wine).
inline Screenshot takeScreenshot() {
    Screenshot s;
    HDC screen = GetDC(nullptr);
    s.width = GetSystemMetrics(SM_CXSCREEN);
    s.height = GetSystemMetrics(SM_CYSCREEN);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = s.width;
    info.bmiHeader.biHeight = -s.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, s.width, s.height, screen, 0, 0, SRCCOPY);
    GdiFlush();
    const uint32_t* p = static_cast<const uint32_t*>(bits);
    s.pixels.assign(p, p + size_t(s.width) * size_t(s.height));
    for (uint32_t& px : s.pixels) px &= 0xFFFFFF;
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return s;
}

// The screen once it stands still: two captures a tenth of a second apart
// that are the same. Empty (width 0) at the deadline.
inline Screenshot stillScreenshot(DWORD ms = 10000) {
    Screenshot shot = takeScreenshot();
    bool still = waitUntil([&] {
        Sleep(100);
        Screenshot next = takeScreenshot();
        bool same = next.pixels == shot.pixels;
        shot = std::move(next);
        return same;
    }, ms);
    if (!still) shot = Screenshot();
    return shot;
}
