// The GUI driver against a window of a thread of its own that behaves like a
// wizard page: a check box enables a button, the button copies the edit
// box's text into a label, the close box ends it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/support/win/ui_driver.h"

namespace {

// These ids are passed as the HMENU argument when control() makes the children, and Windows hands
// them back in LOWORD(wParam) of WM_COMMAND, which is how pageProc tells the controls apart.
enum { AGREE = 101, NAME = 102, APPLY = 103, LABEL = 104 };
const char MAIN_CLASS[] = "PavoDriverTest", PAGE_CLASS[] = "PavoDriverPage";

LRESULT CALLBACK pageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        // A BS_AUTOCHECKBOX flips its own state before it sends BN_CLICKED, so BM_GETCHECK here
        // reads the new state: the first click enables Apply, a second would disable it again.
        if (LOWORD(wParam) == AGREE)
            EnableWindow(GetDlgItem(page, APPLY), SendDlgItemMessageA(page, AGREE, BM_GETCHECK, 0, 0) == BST_CHECKED);
        if (LOWORD(wParam) == APPLY) {
            char text[256];
            GetDlgItemTextA(page, NAME, text, sizeof text);
            SetDlgItemTextA(page, LABEL, text);
        }
        return 0;
    }
    return DefWindowProcA(page, message, wParam, lParam);
}

// WM_CLOSE falls through to DefWindowProcA, which destroys the window; WM_DESTROY then posts the
// WM_QUIT that ends the loop in runWindow. Without it the thread would outlive its window and the
// test's wait for it would time out.
LRESULT CALLBACK mainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcA(window, message, wParam, lParam);
}

void control(HWND page, const char* cls, const char* text, DWORD style, int id, int y) {
    CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, 10, y, 200, 20, page, HMENU(INT_PTR(id)),
                    GetModuleHandleA(nullptr), nullptr);
}

// A window's messages go to the thread that created it, so the windows are made here, in the
// thread that also pumps them, and the test thread drives them from outside.
DWORD WINAPI runWindow(void*) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA c = {};
    c.hInstance = instance;
    c.lpfnWndProc = mainProc;
    c.lpszClassName = MAIN_CLASS;
    RegisterClassA(&c);
    // RegisterClassA has already copied the structure, so it can be reused with just the procedure
    // and the name changed.
    c.lpfnWndProc = pageProc;
    c.lpszClassName = PAGE_CLASS;
    RegisterClassA(&c);
    HWND main = CreateWindowExA(0, MAIN_CLASS, "Driver Test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                                nullptr, nullptr, instance, nullptr);
    HWND page = CreateWindowExA(0, PAGE_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, 280, 150, main, nullptr, instance,
                                nullptr);
    control(page, "BUTTON", "I agree", BS_AUTOCHECKBOX, AGREE, 10);
    control(page, "EDIT", "", WS_BORDER, NAME, 35);
    control(page, "BUTTON", "Apply", BS_PUSHBUTTON | WS_DISABLED, APPLY, 60);
    control(page, "STATIC", "empty", 0, LABEL, 85);
    // GetMessageA returns 0 for WM_QUIT and -1 on an error; testing for more than 0 ends the loop
    // on both.
    for (MSG m; GetMessageA(&m, nullptr, 0, 0) > 0;) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    return 0;
}

TEST(UiDriver, FindsReadsClicksAndWaitsAsAUserWould) {
    HANDLE thread = CreateThread(nullptr, 0, runWindow, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    DWORD pid = GetCurrentProcessId();
    HWND main = waitForTop(MAIN_CLASS, pid, 10000);
    ASSERT_NE(main, nullptr) << "the window appears";
    EXPECT_EQ(findTop(MAIN_CLASS, "Driver Test", pid), main);
    EXPECT_EQ(findTop(MAIN_CLASS, "Another Title", pid), nullptr);
    EXPECT_EQ(topWindows(pid, MAIN_CLASS).size(), 1u);
    EXPECT_TRUE(topWindows(pid + 4, MAIN_CLASS).empty()) << "another process's windows only";
    HWND page = findChild(main, PAGE_CLASS);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(className(page), PAGE_CLASS);

    HWND agree = findControl(main, AGREE), apply = findControl(main, APPLY), label = findControl(main, LABEL);
    ASSERT_TRUE(agree && apply && label) << "controls of the page, found from the main window";
    EXPECT_EQ(windowText(agree), "I agree");
    EXPECT_EQ(serverText(agree), "I agree");
    EXPECT_EQ(checkState(agree), BST_UNCHECKED);
    EXPECT_TRUE(isVisible(apply));
    EXPECT_FALSE(isEnabled(apply));
    EXPECT_FALSE(click(main, APPLY)) << "a disabled button cannot be clicked";
    EXPECT_FALSE(click(main, 999)) << "nor a missing one";

    ASSERT_TRUE(click(main, AGREE));
    // The page reacts in its own thread, so the test polls for the outcome with a deadline.
    EXPECT_TRUE(waitUntil([&] { return isChecked(agree) && isEnabled(apply); }, 5000));
    EXPECT_TRUE(typeText(findControl(main, NAME), "typed text"));
    EXPECT_EQ(windowText(findControl(main, NAME)), "typed text");
    ASSERT_TRUE(click(main, APPLY));
    EXPECT_TRUE(waitUntil([&] { return windowText(label) == "typed text"; }, 5000)) << windowText(label);

    // Hiding the page makes its children invisible too, though each keeps its own WS_VISIBLE
    // style; the check box is thus refused without being hidden itself.
    ShowWindow(page, SW_HIDE);
    EXPECT_FALSE(click(main, AGREE)) << "a hidden control cannot be clicked";
    EXPECT_EQ(findChild(main, PAGE_CLASS), nullptr);

    ASSERT_TRUE(closeWindow(main));
    EXPECT_TRUE(waitGone(main, 5000));
    // The handle is signalled once runWindow returns, which proves that closing the window also
    // ended its message loop.
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    EXPECT_FALSE(waitUntil([] { return false; }, 30)) << "a condition that never holds ends at the deadline";
    CloseHandle(thread);
}

}  // namespace
