// Walks the example product's wizard from welcome to finish as a user would:
// Next, the licence agreed, the default folder created, Start, and Exit on
// the finish page. Each page is told apart by the controls it shows, so the
// walk needs no page titles in the caption and works in both themes.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "tests/support/win/ui_driver.h"

namespace example_walk {

enum Page { WELCOME = 0, INFORMATION = 1, LICENCE = 2, DIRECTORY = 3, CONFIRMATION = 4, PROGRESS = 5, FINISH = 6 };
const char* const PAGE_NAMES[] = {"welcome", "information", "licence", "directory", "confirmation", "progress", "finish"};

// A visible control of the process's wizard windows (message boxes left out).
inline HWND wizardControl(DWORD pid, int id) {
    for (HWND h : topWindows(pid))
        if (!GetDlgItem(h, 0xFFFF))
            if (HWND c = findControl(h, id))
                if (IsWindowVisible(c)) return c;
    return nullptr;
}

// The page the wizard shows, or -1 while none stands (between pages, or
// under a message box).
inline int currentPage(DWORD pid) {
    if (findMessageBox(pid)) return -1;
    HWND next = wizardControl(pid, IDOK), back = wizardControl(pid, 1045);
    if (!next || !wizardControl(pid, 1000)) return -1;
    if (wizardControl(pid, 1009)) return PROGRESS;
    if (wizardControl(pid, 1004)) return DIRECTORY;
    // After a failure the finish page hides its offers; only Exit is left.
    if (wizardControl(pid, 1014) || wizardControl(pid, 1015) || (!IsWindowEnabled(next) && back && !IsWindowEnabled(back)))
        return FINISH;
    HWND agree = wizardControl(pid, 1002);
    if (agree && className(agree) == "Button") return LICENCE;
    if (windowText(next) == "&Start") return CONFIRMATION;
    if (back && !IsWindowEnabled(back)) return WELCOME;
    return INFORMATION;
}

struct Walk {
    DWORD pid = 0;
    // Called once a page stands, before the walk acts on it.
    std::function<void(int page)> onPage;
    std::string failure;

    bool fail(const std::string& what) {
        failure = what;
        return false;
    }
    bool waitPage(int page, DWORD ms = 20000) {
        if (waitUntil([&] { return currentPage(pid) == page; }, ms)) return true;
        return fail(std::string("the ") + PAGE_NAMES[page] + " page did not come (now " +
                    std::to_string(currentPage(pid)) + ")");
    }
    bool press(int id) {
        if (waitUntil([&] { return clickButton(wizardControl(pid, id)); }, 5000)) return true;
        return fail("cannot press " + std::to_string(id));
    }
    bool answer(int button) {
        HWND box = waitFor([&] { return findMessageBox(pid); }, 10000);
        if (!box) return fail("no message box");
        PostMessageA(GetDlgItem(box, button), BM_CLICK, 0, 0);
        return waitUntil([&] { return !IsWindow(box); }, 5000) || fail("the message box stays");
    }

    // The whole walk; false with `failure` set when a page does not come.
    bool run() {
        for (int page = WELCOME; page <= FINISH; ++page) {
            // The progress page may already be over: the example is small.
            if (page == PROGRESS) {
                if (waitUntil([&] { int p = currentPage(pid); return p == PROGRESS || p == FINISH; }, 20000) &&
                    currentPage(pid) == PROGRESS && onPage)
                    onPage(PROGRESS);
                continue;
            }
            if (!waitPage(page)) return false;
            if (onPage) onPage(page);
            switch (page) {
            case LICENCE:
                if (!press(1002)) return false;
                if (!waitUntil([&] { HWND n = wizardControl(pid, IDOK); return n && IsWindowEnabled(n); }, 5000))
                    return fail("agreeing did not enable Next");
                if (!press(IDOK)) return false;
                break;
            case DIRECTORY:
                if (!press(IDOK)) return false;
                // A new folder is created on request.
                if (waitUntil([&] { return findMessageBox(pid) || currentPage(pid) == CONFIRMATION; }, 10000) &&
                    findMessageBox(pid) && !answer(IDYES))
                    return false;
                break;
            case FINISH:
                // Seen from outside, the page may still be setting itself up.
                if (!waitUntil([&] { return wizardControl(pid, 1014) && wizardControl(pid, 1015); }, 5000))
                    return fail("the finish page offers no view or launch");
                if (!press(IDCANCEL)) return false;
                break;
            default:
                if (!press(IDOK)) return false;
            }
        }
        return true;
    }
};

}  // namespace example_walk
