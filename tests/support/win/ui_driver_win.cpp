// The GUI driver over user32; every call that crosses to the other process is bounded.
#include "tests/support/win/ui_driver.h"

namespace {

// Searches run user32 enumerations whose callbacks fill a small record on the finder's stack,
// handed over as the LPARAM; this works because the enumeration returns only after its last
// callback. Text and button states are read with SendMessageTimeoutA, so a hung program costs at
// most this many milliseconds per message. Clicks, keys and close requests are posted instead and
// return before the program has handled them. After one of those, a caller waits for its effect
// with the polling templates.
const UINT ANSWER_MS = 5000;

struct TopSearch {
    DWORD pid;
    const char* cls;
    std::vector<HWND> found;
};

BOOL CALLBACK collectTop(HWND h, LPARAM l) {
    TopSearch* s = reinterpret_cast<TopSearch*>(l);
    DWORD p = 0;
    GetWindowThreadProcessId(h, &p);
    // Hidden windows are left out, and class names are compared without regard to case.
    if ((!s->pid || p == s->pid) && IsWindowVisible(h) && (!s->cls || lstrcmpiA(className(h).c_str(), s->cls) == 0))
        s->found.push_back(h);
    // TRUE keeps the enumeration going, so every match is collected, in the order the system gives
    // them.
    return TRUE;
}

struct ClassSearch {
    const char* cls;
    HWND found;
};

BOOL CALLBACK findOfClass(HWND h, LPARAM l) {
    ClassSearch* s = reinterpret_cast<ClassSearch*>(l);
    if (!IsWindowVisible(h) || lstrcmpiA(className(h).c_str(), s->cls) != 0) return TRUE;
    s->found = h;
    return FALSE;
}

struct ControlSearch {
    int id;
    // The first visible match and the first match of any kind; the second serves only when nothing
    // visible has the id.
    HWND visible, any;
};

BOOL CALLBACK collectControl(HWND h, LPARAM l) {
    ControlSearch* s = reinterpret_cast<ControlSearch*>(l);
    if (GetDlgCtrlID(h) != s->id) return TRUE;
    if (!s->any) s->any = h;
    if (IsWindowVisible(h)) {
        s->visible = h;
        // A visible match ends the search, while a hidden one is merely remembered, since the same
        // id may turn up again on a page that is shown.
        return FALSE;
    }
    return TRUE;
}

}  // namespace

std::vector<HWND> topWindows(DWORD pid, const char* cls) {
    TopSearch search{pid, cls, {}};
    EnumWindows(collectTop, LPARAM(&search));
    return search.found;
}

HWND findTop(const char* cls, const char* title, DWORD pid) {
    for (HWND h : topWindows(pid, cls))
        if (!title || serverText(h) == title) return h;
    return nullptr;
}

HWND waitForTop(const char* cls, DWORD pid, DWORD ms) {
    return waitFor([&] { return findTop(cls, nullptr, pid); }, ms);
}

HWND findControl(HWND window, int id) {
    if (!window) return nullptr;
    ControlSearch search{id, nullptr, nullptr};
    EnumChildWindows(window, collectControl, LPARAM(&search));   // every descendant
    return search.visible ? search.visible : search.any;
}

HWND findChild(HWND window, const char* cls) {
    if (!window) return nullptr;
    ClassSearch search{cls, nullptr};
    EnumChildWindows(window, findOfClass, LPARAM(&search));
    return search.found;
}

HWND findMessageBox(DWORD pid) {
    // The class #32770 belongs to all standard dialogs, so the control id is what singles out a
    // message box.
    for (HWND h : topWindows(pid, "#32770"))
        if (GetDlgItem(h, 0xFFFF)) return h;
    return nullptr;
}

std::string windowText(HWND window) {
    DWORD_PTR n = 0, got = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, ANSWER_MS, &n)) return "";
    // One more than the reported length, because WM_GETTEXT counts the terminator in the buffer
    // size it is given.
    std::string s(n + 1, '\0');
    SendMessageTimeoutA(window, WM_GETTEXT, s.size(), LPARAM(&s[0]), SMTO_ABORTIFHUNG, ANSWER_MS, &got);
    // The reported length may be larger than the text really is, so the string is cut to the
    // number of characters actually copied.
    s.resize(got);
    return s;
}

std::string serverText(HWND window) {
    // Longer titles are cut to 1023 characters.
    char text[1024] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string className(HWND window) {
    char name[256] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

bool isVisible(HWND window) { return window && IsWindowVisible(window); }
bool isEnabled(HWND window) { return window && IsWindowEnabled(window); }

int checkState(HWND button) {
    DWORD_PTR state = 0;
    if (!button || !SendMessageTimeoutA(button, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, ANSWER_MS, &state)) return -1;
    return int(state);
}

bool clickButton(HWND button) {
    return isVisible(button) && isEnabled(button) && PostMessageA(button, BM_CLICK, 0, 0);
}

bool click(HWND window, int id) {
    // A direct child is tried first. When it is missing or hidden, the search goes through all
    // descendants, which finds a button inside a nested page.
    HWND b = GetDlgItem(window, id);
    if (!isVisible(b)) b = findControl(window, id);
    return clickButton(b);
}

bool typeText(HWND control, const std::string& text) {
    DWORD_PTR done = 0;
    // Two results count: the call must not time out, and the control must answer that it took the
    // text.
    return control && SendMessageTimeoutA(control, WM_SETTEXT, 0, LPARAM(text.c_str()), SMTO_ABORTIFHUNG, ANSWER_MS,
                                          &done) && done;
}

bool pressKey(DWORD threadId, WPARAM key) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    // Keys go to the window with the focus, so the thread must own one at this moment.
    if (!GetGUIThreadInfo(threadId, &info) || !info.hwndFocus) return false;
    // The low word is a repeat count of 1. The key-up message also sets bits 30 and 31, which mark
    // the key as previously down and now released.
    return PostMessageA(info.hwndFocus, WM_KEYDOWN, key, 1) && PostMessageA(info.hwndFocus, WM_KEYUP, key, 0xC0000001);
}

bool closeWindow(HWND window) { return window && PostMessageA(window, WM_CLOSE, 0, 0); }

bool waitGone(HWND window, DWORD ms) {
    return waitUntil([&] { return !IsWindow(window); }, ms);
}

bool waitForPaint(HWND window, DWORD ms) {
    return waitUntil([&] {
        if (!IsWindowVisible(window)) return false;
        // Without an invalidating flag this paints only what is already due, so polling does not
        // cause new painting.
        RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        DWORD_PTR answer;
        // The round trip is answered once the thread handles messages again; an update region
        // still left after it means another poll.
        return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, ANSWER_MS, &answer) &&
               !GetUpdateRect(window, nullptr, FALSE);
    }, ms);
}
