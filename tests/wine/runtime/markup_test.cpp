// Markup in real rich-text controls: the formatting read back character by
// character, plain controls, link clicks through the opener hook, static rich
// text that refuses selections, and the link table's slots.
#include <windows.h>
#include <richedit.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "runtime/base/buffers.h"
#include "runtime/package/path_variables.h"
#include "runtime/text/markup_win.h"
#include "tests/support/portable/markup_cases.h"

namespace {

// Filled by recordOpen and read by the tests: one pair of path and type for each document the
// markup code asked to open. It is global, so SetUp empties it, and tests that click more than
// once clear it or count on from the earlier size.
std::vector<std::pair<std::string, std::string>> opened;

// Takes the opener's place, so a click leaves a record and no program starts. Both strings are
// copied, so the caller's buffers may be reused after the call.
INT_PTR recordOpen(const char* path, const char* type) {
    opened.emplace_back(path, type);
    return 42;
}

// Rich-text controls send their notifications to the parent window, so real clicks, sendLinkClick
// and refused selections reach commonNotify through here.
LRESULT CALLBACK parentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY) return commonNotify(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

class Markup : public ::testing::Test {
protected:
    // Loading the two libraries registers the window classes RichEdit20A and RICHEDIT; without
    // them control() could not create either. The parent class is registered once for the whole
    // suite.
    static void SetUpTestSuite() {
        LoadLibraryA("RICHED20.DLL");
        LoadLibraryA("RICHED32.DLL");
        WNDCLASSA type = {};
        type.lpfnWndProc = parentProc;
        type.hInstance = GetModuleHandleA(nullptr);
        type.lpszClassName = "PavoMarkupParent";
        RegisterClassA(&type);
    }

    HWND parent = nullptr;

    void SetUp() override {
        parent = CreateWindowExA(0, "PavoMarkupParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ASSERT_TRUE(parent);
        opened.clear();
        // Path variables are expanded by the real function, and only the opener is replaced. The
        // panel colour test sets its own hook on top of this.
        markupHooks = MarkupHooks{nullptr, expandPathVariables, recordOpen};
    }
    void TearDown() override {
        // The link table outlives a test and is looked up by window handle. Windows may give a
        // later control the same handle, which would then find this test's links.
        clearLinks();
        markupHooks = MarkupHooks{};
        // Destroying the parent destroys its child controls too, so tests need not destroy the
        // ones they create.
        DestroyWindow(parent);
    }

    // As the wizard builds them: the wizard's font (the control's own is bold)
    // and, for rich text, the event mask.
    HWND control(const char* type, DWORD events = ENM_LINK) {
        // The capital R picks out RichEdit20A and RICHEDIT from STATIC, EDIT and BUTTON. Only
        // those two get the multiline style and the event mask.
        bool rich = type[0] == 'R';
        HWND c = CreateWindowExA(0, type, "", WS_CHILD | WS_VISIBLE | (rich ? ES_MULTILINE : 0), 0, 0, 580, 380,
                                 parent, HMENU(1000), GetModuleHandleA(nullptr), nullptr);
        EXPECT_TRUE(c) << type;
        SendMessageA(c, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        if (c && rich) SendMessageA(c, EM_SETEVENTMASK, 0, events);
        return c;
    }

    // Selects the one character at the position, then asks for the format of the selection, so the
    // caller's selection is lost. With SCF_DEFAULT the answer is the control's default format,
    // whatever the position.
    static CHARFORMATA formatAt(HWND c, LONG position, DWORD which = SCF_SELECTION) {
        CHARRANGE range = {position, position + 1};
        SendMessageA(c, EM_EXSETSEL, 0, LPARAM(&range));
        CHARFORMATA format = {};
        format.cbSize = sizeof format;
        SendMessageA(c, EM_GETCHARFORMAT, which, LPARAM(&format));
        return format;
    }

    // The control's characters with their formats, in the notation of the case table.
    static std::string shown(HWND c) {
        GETTEXTLENGTHEX measure = {GTL_NUMCHARS | GTL_PRECISE, CP_ACP};
        LONG length = LONG(SendMessageA(c, EM_GETTEXTLENGTHEX, WPARAM(&measure), 0));
        // One character more than the text, for the terminator that EM_GETTEXTRANGE writes. The
        // message returns the count without it, so the resize below cuts it off again: "abc" needs
        // 4 and ends as 3.
        std::string chars(size_t(length) + 1, '\0');
        TEXTRANGEA range = {{0, length}, &chars[0]};
        chars.resize(size_t(SendMessageA(c, EM_GETTEXTRANGE, 0, LPARAM(&range))));
        CHARFORMATA base = formatAt(c, 0, SCF_DEFAULT);
        std::vector<std::string> tokens;
        for (LONG i = 0; i < LONG(chars.size()); ++i) {
            CHARFORMATA f = formatAt(c, i);
            DWORD e = f.dwEffects;
            // With CFE_AUTOCOLOR set, crTextColor carries no meaning, so the character counts as
            // having no colour of its own.
            uint32_t colour = (e & CFE_AUTOCOLOR) ? NO_COLOUR : f.crTextColor;
            // Heights are in twips, 20 to the point: 240 gives 12. A height equal to the control's
            // default becomes 0, so that just the sizes set by markup are told apart.
            int points = f.yHeight == base.yHeight ? 0 : int(f.yHeight / 20);
            tokens.push_back(formatToken(e & CFE_BOLD, e & CFE_ITALIC, e & CFE_UNDERLINE, e & CFE_STRIKEOUT,
                                         e & CFE_LINK, colour, points));
        }
        // Drops the selection that the last formatAt left behind.
        SendMessageA(c, EM_SETSEL, WPARAM(-1), 0);
        return annotate(chars, tokens);
    }

    static std::string windowText(HWND c) {
        char text[512] = {};
        GetWindowTextA(c, text, sizeof text);
        return text;
    }

    // EN_LINK as the control sends it for a click on the range.
    void sendLinkClick(HWND c, LONG start, LONG end, UINT mouse = WM_LBUTTONUP) {
        ENLINK link = {};
        link.nmhdr.hwndFrom = c;
        link.nmhdr.idFrom = 1000;
        link.nmhdr.code = EN_LINK;
        link.msg = mouse;
        link.chrg.cpMin = start;
        link.chrg.cpMax = end;
        SendMessageA(parent, WM_NOTIFY, 1000, LPARAM(&link));
    }
};

TEST_F(Markup, RichEdit20ShowsEveryCase) {
    for (const MarkupCase& c : markupCases) {
        HWND edit = control("RichEdit20A");
        renderMarkup(edit, c.text);
        EXPECT_EQ(shown(edit), c.shown) << c.name;
        // Each case gets a new control, so no format from an earlier case can show up in a later
        // one.
        DestroyWindow(edit);
    }
}

// Rich Edit 1.0 counts a line break as two characters, 2.0 as one. (Wine's
// 1.0 reports a break at a run's end with the run's format: none is here.)
TEST_F(Markup, LineBreaksInBothRichEditVersionsAndPlainControls) {
    const char* text = "<b>one\r\ntwo</b> x\r\n<i>three</i>";
    HWND edit20 = control("RichEdit20A");
    renderMarkup(edit20, text);
    EXPECT_EQ(shown(edit20), "{b:one\rtwo} x\r{i:three}");
    EXPECT_EQ(windowText(edit20), "one\r\ntwo x\r\nthree");
    HWND edit10 = control("RICHEDIT");
    renderMarkup(edit10, text);
    // The bold run covers 7 characters in version 2.0 and 8 here, because the break inside it is
    // stored as two.
    EXPECT_EQ(shown(edit10), "{b:one\r\ntwo} x\r\n{i:three}");
    HWND label = control("STATIC");
    renderMarkup(label, text);
    EXPECT_EQ(windowText(label), "one\r\ntwo x\r\nthree");
}

TEST_F(Markup, PlainControlsGetTheTextWithoutTags) {
    // Known tags vanish in either letter case, and so does a tag cut off by the end of the text.
    // An unknown tag and a closing tag with nothing to close stay as typed.
    struct Case { const char* type; const char* text; const char* plain; } cases[] = {
        {"STATIC", "<b>Welcome</b> to <link=x.txt>setup</link>", "Welcome to setup"},
        {"STATIC", "a <x> b </b>", "a <x> b </b>"},
        {"EDIT", "<red>Restart</red> now<fontsize=12", "Restart now"},
        {"BUTTON", "<B>Next</B>", "Next"},
    };
    for (const Case& c : cases) {
        HWND plain = control(c.type);
        renderMarkup(plain, c.text);
        EXPECT_EQ(windowText(plain), c.plain) << c.text;
        // 11 is where "setup" begins in the first case, after the 11 characters of "Welcome to ",
        // so a stored link would be found there.
        EXPECT_EQ(findLink(plain, 11), nullptr) << "plain controls keep no links";
    }
    // A null control must be accepted without a crash.
    renderMarkup(nullptr, "<b>x</b>");
}

TEST_F(Markup, PanelTextColourUnderTheRuns) {
    markupHooks.panelTextColour = [](HWND) -> COLORREF { return 0x123456; };
    HWND edit = control("RichEdit20A");
    renderMarkup(edit, "<b>a</b><red>b</red>c");
    // The hook's colour reaches the characters without a colour tag, bold or not, while the red
    // run keeps its own.
    EXPECT_EQ(shown(edit), "{b,#123456:a}{red:b}{#123456:c}");
    renderMarkup(edit, "no tags");
    EXPECT_EQ(shown(edit), "{#123456:no tags}");
    // The same control is drawn again, so this also shows that the colour of the earlier rendering
    // does not linger.
    markupHooks.panelTextColour = [](HWND) -> COLORREF { return MARKUP_NO_COLOUR; };
    renderMarkup(edit, "no tags");
    EXPECT_EQ(shown(edit), "no tags");
}

TEST_F(Markup, ClickOnALinkOpensItsExpandedTarget) {
    HWND edit = control("RichEdit20A");
    renderMarkup(edit, "See <link=#windows#\\readme.txt>the notes</link> first");
    SendMessageA(edit, EM_SETSEL, WPARAM(-1), 0);
    UpdateWindow(parent);
    POINTL at = {};
    // The control shows "See the notes first", so character 6 is the last letter of "the", inside
    // the link that starts at 4. The small offsets below move the point from the character's top
    // left corner into it.
    SendMessageA(edit, EM_POSFROMCHAR, WPARAM(&at), 6);
    LPARAM where = MAKELPARAM(at.x + 1, at.y + 2);
    PostMessageA(edit, WM_LBUTTONDOWN, MK_LBUTTON, where);
    PostMessageA(edit, WM_LBUTTONUP, 0, where);
    MSG message;
    // The clicks were posted, so they take effect only when this loop dispatches them. It stops at
    // the first recorded opening or after 3 seconds; the unsigned difference stays right when the
    // tick count wraps.
    for (DWORD start = GetTickCount(); opened.empty() && GetTickCount() - start < 3000;) {
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        Sleep(5);
    }
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    ASSERT_EQ(opened.size(), 1u) << "one click, one document";
    EXPECT_EQ(opened[0].first, std::string(windows) + "\\readme.txt");
    EXPECT_EQ(opened[0].second, ".txt");
}

TEST_F(Markup, LinkClicksByTheirTargetOrText) {
    HWND edit = control("RichEdit20A");
    std::string fits = std::string(495, 'a') + ".hlp";      // 499 characters and the terminator
    std::string tooLong = std::string(496, 'a') + ".hlp";
    renderMarkup(edit, ("<link=>Here</link> <link=" + fits + ">F</link> <link=" + tooLong +
                        ">L</link> http://example.org/" + std::string(300, 'u'))
                           .c_str());
    // An empty type means that nothing may open. A null path means that something must open but
    // its path is not compared in the loop.
    struct Case { const char* name; LONG start, end; UINT mouse; const char* path; const char* type; } cases[] = {
        {"no target: the link's own text", 0, 4, WM_LBUTTONUP, "Here", ".htm"},
        {"target of 499 characters", 5, 6, WM_LBUTTONUP, nullptr, ".hlp"},
        {"target longer than the buffer opens nothing", 7, 8, WM_LBUTTONUP, "", ""},
        {"text range of 249 characters", 9, 9 + 249, WM_LBUTTONUP, nullptr, ".htm"},
        {"text range too long for a double-byte code page", 9, 9 + 250, WM_LBUTTONUP, "", ""},
        {"empty range", 3, 3, WM_LBUTTONUP, "", ""},
        {"button down is no click", 0, 4, WM_LBUTTONDOWN, "", ""},
    };
    for (const Case& c : cases) {
        opened.clear();
        sendLinkClick(edit, c.start, c.end, c.mouse);
        if (!c.type[0]) {
            EXPECT_TRUE(opened.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(opened.size(), 1u) << c.name;
        if (c.path) EXPECT_EQ(opened[0].first, c.path) << c.name;
        EXPECT_EQ(opened[0].second, c.type) << c.name;
    }
    opened.clear();
    // Checks what the loop left out: the 499-character target arrives whole.
    sendLinkClick(edit, 5, 6);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, fits);
    sendLinkClick(edit, 9, 9 + 18);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].first, "http://example.org");
}

TEST_F(Markup, OnlyRichTextSendersAreHandled) {
    HWND label = control("STATIC");
    opened.clear();
    ENLINK link = {};
    // Everything but the sender matches a valid click, so it is the window class that makes
    // commonNotify return 0.
    link.nmhdr.hwndFrom = label;
    link.nmhdr.code = EN_LINK;
    link.msg = WM_LBUTTONUP;
    link.chrg = {0, 3};
    EXPECT_EQ(commonNotify(parent, WM_NOTIFY, 0, LPARAM(&link)), 0);
    link.nmhdr.hwndFrom = nullptr;
    EXPECT_EQ(commonNotify(parent, WM_NOTIFY, 0, LPARAM(&link)), 0);
    // Another message with a zero lParam must return before any notification is read through it.
    EXPECT_EQ(commonNotify(parent, WM_COMMAND, 0, 0), 0);
    EXPECT_TRUE(opened.empty());
}

// Static rich text asks for selection changes: it cancels each one, yet its
// own formatting goes through.
TEST_F(Markup, StaticRichTextRefusesSelectionsButKeepsItsFormatting) {
    HWND edit = control("RichEdit20A", ENM_LINK | ENM_SELCHANGE);
    renderMarkup(edit, "<b>Bold</b> and <u>underlined</u>");
    // Later selections are refused only while ENM_SELCHANGE is set, so rendering has to leave the
    // mask as it found it.
    EXPECT_EQ(SendMessageA(edit, EM_GETEVENTMASK, 0, 0), ENM_LINK | ENM_SELCHANGE) << "mask restored";
    SendMessageA(edit, EM_SETSEL, 1, 7);
    CHARRANGE selection = {};
    SendMessageA(edit, EM_EXGETSEL, 0, LPARAM(&selection));
    EXPECT_EQ(selection.cpMin, selection.cpMax) << "the selection vanished";
    // shown() reads formats by selecting one character after another. With ENM_SELCHANGE still
    // set, those selections would be cancelled as well.
    SendMessageA(edit, EM_SETEVENTMASK, 0, ENM_LINK);
    EXPECT_EQ(shown(edit), "{b:Bold} and {u:underlined}");
}

// Builds one entry in the table's format: a 4-byte start position, the target with its terminator,
// then four 0xFF bytes that end the list. Start 7 with target "x" takes 4 + 1 + 1 + 4 = 10 bytes.
std::string linkList(int32_t start, const std::string& target) {
    std::string list(4, '\0');
    memcpy(&list[0], &start, 4);
    list += target + '\0';
    list.append("\xff\xff\xff\xff", 4);
    return list;
}

// The list must outlive this function, so it is copied out of the local string into a buffer from
// allocateBuffer. The tests pass it to setLinks and do not free it themselves.
char* heapList(int32_t start, const std::string& target) {
    std::string list = linkList(start, target);
    char* copy = nullptr;
    EXPECT_TRUE(allocateBuffer(list.size(), &copy));
    memcpy(copy, list.data(), list.size());
    return copy;
}

// 50 controls keep their own slots; each further one takes the last slot over
// from the one before it, whose links end there, and can still be clicked.
TEST_F(Markup, LinkTableSlots) {
    // The table uses the handles as keys, so distinct non-null values will do and no windows are
    // needed: fake(3) is 0x100C.
    auto fake = [](int i) { return reinterpret_cast<HWND>(uintptr_t(0x1000 + i * 4)); };
    // Controls 0 to 49 fill their own slots. Control 50 takes the last one, 51 replaces it and 52
    // replaces 51, so of these three just 52 is found.
    for (int i = 0; i < 53; ++i) setLinks(fake(i), heapList(7, "target" + std::to_string(i)));
    for (int i = 0; i < 50; ++i) ASSERT_STREQ(findLink(fake(i), 7), ("target" + std::to_string(i)).c_str()) << i;
    EXPECT_EQ(findLink(fake(50), 7), nullptr);
    EXPECT_EQ(findLink(fake(51), 7), nullptr);
    EXPECT_STREQ(findLink(fake(52), 7), "target52");
    EXPECT_EQ(findLink(fake(3), 8), nullptr) << "no link starts there";
    // A second list for a known control replaces the first, so the link at 7 is gone.
    setLinks(fake(3), heapList(8, "replaced"));
    EXPECT_STREQ(findLink(fake(3), 8), "replaced");
    EXPECT_EQ(findLink(fake(3), 7), nullptr);
    clearLinks();
    EXPECT_EQ(findLink(fake(0), 7), nullptr);
    setLinks(fake(60), heapList(1, "after clearing"));
    EXPECT_STREQ(findLink(fake(60), 1), "after clearing");
}

}  // namespace
