// The language a user meets: the two-language example (English, German) run
// as this suite's user. A German user gets German at once; a French one is
// asked, in a chooser naming each language in its own words; "/LANG=" and
// unattended runs choose without asking, and the run log names the choice.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/support/win/files.h"
#include "tests/support/win/process.h"
#include "tests/support/win/ui_driver.h"

namespace {

const std::string setup = hostToWine(EXAMPLE_SETUP);
const std::string work = hostToWine(LANGUAGE_WORK_DIR);

bool germanUser() { return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_GERMAN; }

BOOL CALLBACK collectText(HWND window, LPARAM texts) {
    *reinterpret_cast<std::string*>(texts) += windowText(window) + "\n";
    return TRUE;
}

// The texts of the process's visible windows and their controls.
std::string shownTexts(DWORD pid) {
    std::string texts;
    for (HWND top : topWindows(pid))
        if (isVisible(top)) {
            texts += windowText(top) + "\n";
            EnumChildWindows(top, collectText, LPARAM(&texts));
        }
    return texts;
}

HWND findChooser(DWORD pid) {
    for (HWND top : topWindows(pid, "#32770"))
        if (isVisible(top) && findChild(top, "ListBox")) return top;
    return nullptr;
}

// Waits until the wizard shows its Next button, in either language.
std::string waitForWizard(DWORD pid) {
    std::string texts;
    waitUntil([&] {
        texts = shownTexts(pid);
        return texts.find("&Weiter >") != std::string::npos || texts.find("&Next >") != std::string::npos;
    }, 20000);
    return texts;
}

void stop(PROCESS_INFORMATION& pi) {
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

TEST(Language, TheWizardSpeaksTheUsersLanguageOrAsks) {
    PROCESS_INFORMATION pi;
    ASSERT_TRUE(startProcess(commandLine(setup), nullptr, &pi));
    if (germanUser()) {
        std::string texts = waitForWizard(pi.dwProcessId);
        EXPECT_NE(texts.find("&Weiter >"), std::string::npos) << texts;
        EXPECT_EQ(findChooser(pi.dwProcessId), nullptr);
    } else {
        HWND chooser = waitFor([&] { return findChooser(pi.dwProcessId); }, 20000);
        ASSERT_TRUE(chooser) << shownTexts(pi.dwProcessId);
        HWND list = findChild(chooser, "ListBox");
        ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
        // Wide: an ANSI LB_GETTEXT across processes comes back in UTF-16 under Wine.
        char names[2][32] = {};
        for (int i = 0; i < 2; ++i) {
            wchar_t wide[32] = {};
            SendMessageW(list, LB_GETTEXT, i, LPARAM(wide));
            WideCharToMultiByte(CP_UTF8, 0, wide, -1, names[i], sizeof names[i], nullptr, nullptr);
        }
        EXPECT_STREQ(names[0], "English");
        EXPECT_STREQ(names[1], "Deutsch");
        SendMessageA(list, LB_SETCURSEL, 1, 0);
        ASSERT_TRUE(click(chooser, IDOK));
        std::string texts = waitForWizard(pi.dwProcessId);
        EXPECT_NE(texts.find("&Weiter >"), std::string::npos) << "the language picked: " << texts;
    }
    stop(pi);
}

TEST(Language, TheSwitchChoosesWithoutAsking) {
    for (const char* id : {"0409", "0x407"}) {
        SCOPED_TRACE(id);
        PROCESS_INFORMATION pi;
        ASSERT_TRUE(startProcess(commandLine(setup, std::string("/LANG=") + id), nullptr, &pi));
        std::string texts = waitForWizard(pi.dwProcessId);
        EXPECT_NE(texts.find(id[0] == '0' && id[1] == '4' ? "&Next >" : "&Weiter >"), std::string::npos) << texts;
        EXPECT_EQ(findChooser(pi.dwProcessId), nullptr);
        stop(pi);
    }
}

// Unattended: the user's language when the package has it, else the first.
TEST(Language, AnUnattendedRunLogsItsLanguage) {
    struct Case { const char* arguments; const char* german; const char* other; } cases[] = {
        {"", "language: Deutsch (0x0407)", "language: English (0x0409)"},
        {"/LANG=0407 ", "language: Deutsch (0x0407)", "language: Deutsch (0x0407)"},
        {"/LANG=0409 ", "language: English (0x0409)", "language: English (0x0409)"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string folder = work + "\\run" + std::to_string(++n);
        removeTree(folder);
        CreateDirectoryA(work.c_str(), nullptr);
        CreateDirectoryA(folder.c_str(), nullptr);
        PROCESS_INFORMATION pi;
        std::string arguments = std::string(c.arguments) + "/Q /D=\"" + folder + "\\app\" /L=\"" + folder + "\\run.log\"";
        ASSERT_TRUE(startProcess(commandLine(setup, arguments), nullptr, &pi));
        WaitForSingleObject(pi.hProcess, 60000);
        EXPECT_EQ(endProcess(pi, "the unattended run"), 0);
        std::string log = readText(folder + "\\run.log");
        EXPECT_NE(log.find(std::string(germanUser() ? c.german : c.other) + "\r\n"), std::string::npos) << log;
        removeTree(folder);
    }
}

}  // namespace
