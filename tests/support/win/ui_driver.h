// Drives another process's windows as a user would: finds them by class,
// process and control id, reads their texts and button states across
// processes, clicks with posted messages, and waits on conditions with
// deadlines, never for a fixed time.
//
//   HWND main = waitForTop("PavoClass", pid, 10000);
//   HWND page = waitFor([&] { return findControl(main, IDC_LICENCE_TEXT); }, 5000);
//   EXPECT_FALSE(isEnabled(findControl(main, IDC_NEXT)));
//   ASSERT_TRUE(click(main, IDC_AGREE));       // found below main, wherever it lies
//   EXPECT_TRUE(waitUntil([&] { return isEnabled(findControl(main, IDC_NEXT)); }, 5000));
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// Polls `done` every 10 ms until it holds or `ms` have passed; whether it held.
// `done` is asked once more at the deadline, so a slow poll cannot miss it.
template <class F> bool waitUntil(F done, DWORD ms) {
    for (DWORD t0 = GetTickCount();; Sleep(10)) {
        bool late = GetTickCount() - t0 >= ms;
        if (done()) return true;
        if (late) return false;
    }
}

// Polls `find` until it gives a window; nullptr when the deadline passed first.
template <class F> HWND waitFor(F find, DWORD ms) {
    HWND found = nullptr;
    waitUntil([&] { return (found = find()) != nullptr; }, ms);
    return found;
}

// ---- Finding ----------------------------------------------------------------
// The visible top-level windows of process `pid` (0: any process) whose class
// is `cls` (nullptr: any), front to back. Filter by process: parallel tests
// show windows of the same classes.
std::vector<HWND> topWindows(DWORD pid, const char* cls = nullptr);
// The front one of those whose title is `title` (nullptr: any title).
HWND findTop(const char* cls, const char* title, DWORD pid);
HWND waitForTop(const char* cls, DWORD pid, DWORD ms);
// The control with this id anywhere below `window`, child dialogs (wizard
// pages) included; the visible one first when several share the id.
HWND findControl(HWND window, int id);
// The visible window of that class anywhere below `window` (a page's dialog).
HWND findChild(HWND window, const char* cls);
// A message box of the process (a dialog with the static text 0xFFFF), or nullptr.
HWND findMessageBox(DWORD pid);

// ---- Reading ----------------------------------------------------------------
// The text as the window's own thread answers WM_GETTEXT (rich edits too);
// waits up to 5 s for a busy owner.
std::string windowText(HWND window);
// The text as the window manager keeps it: no wait for the owner's message
// loop, so it can sample a window while its program works.
std::string serverText(HWND window);
std::string className(HWND window);
bool isVisible(HWND window);
bool isEnabled(HWND window);
// BST_CHECKED, BST_UNCHECKED or BST_INDETERMINATE; -1 without an answer.
int checkState(HWND button);
inline bool isChecked(HWND button) { return checkState(button) == BST_CHECKED; }

// ---- Acting -----------------------------------------------------------------
// Posted, so a button that opens a modal box does not block the driver. False
// when the control is missing, hidden or disabled: what a user cannot click.
bool click(HWND window, int id);
bool clickButton(HWND button);
// Sets a control's text (an edit box's contents) and waits until it is set.
bool typeText(HWND control, const std::string& text);
// A key press (down and up) posted to the focused window of the thread, as
// the keyboard gives it; false when the thread has no focus.
bool pressKey(DWORD threadId, WPARAM key);
// Posts WM_CLOSE, as the close box of the title bar does.
bool closeWindow(HWND window);
bool waitGone(HWND window, DWORD ms);
// Waits until the window is shown and has painted all it was asked to: a paint
// that is due is sent through and waited for, one under way is outlasted by a
// round trip. Screenshots need it: a window whose first paint is slow shows
// the same unpainted screen twice, which looks like a screen at rest.
bool waitForPaint(HWND window, DWORD ms);
// No "sync": a message sent to a thread overtakes those posted to it, so a
// round trip proves nothing about a click. Wait for what the click changes.
