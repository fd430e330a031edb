// The wizard's sequence as a user drives it: page orders, Back, Next, Exit
// with and without the question, Enter, Escape, the close box, installing
// before the finish page, and previews of one page.
#include <gtest/gtest.h>
#include <sstream>
#include "tests/e2e/wizard/wizard_package.h"

using namespace wizard_test;

namespace {

struct SequenceCase {
    const char* name;
    std::vector<uint8_t> order;
    uint32_t extraOptions;
    // Tokens: pN/qN wait for page N of language 0/1; n b x click Next, Back,
    // Exit; !b !n Back / Next are disabled; E R press Escape / Enter; C the
    // close box; Y N answer the exit question; I acknowledge the note after it;
    // 0 wait for a page without controls; . wait for the end.
    const char* script;
    int exitCode;
    bool installed;
    bool preview = false;
    uint16_t previewPage = 0, previewLanguage = 0;
};

const std::string EXIT_QUESTION = defaultMessageTexts(TITLE)[MSG_EXIT_EARLY];
const std::string CANCELLED_NOTE = defaultMessageTexts(TITLE)[MSG_NOT_COMPLETED];

const SequenceCase CASES[] = {
    {"NextWalksTheOrderAndFinalisationMovesToTheFinishPage", {0, 3, 4, 5, 6}, 0, "p0 !b n p3 n p4 n p6 !b !n x .", 0, true},
    {"BackOnTheFirstPageShowsItAgain", {3, 4, 6}, 0, "p3 b p3 n p4 b p3 x Y I .", 15, false},
    {"TheWelcomePageHasNoBackAnywhereInTheOrder", {3, 0, 6}, 0, "p3 n p0 !b x N p0 x Y I .", 15, false},
    {"EscapeAsksTheExitQuestion", {0, 3, 6}, 0, "p0 E N p0 E Y I .", 15, false},
    {"EnterActsAsNext", {0, 3, 6}, 0, "p0 R p3 x Y I .", 15, false},
    {"TheCloseBoxAsksTheExitQuestion", {0, 3, 6}, 0, "p0 C Y I .", 15, false},
    {"ExitDuringTheOrderAfterGoingBackIsStillACancel", {0, 3, 4, 6}, 0, "p0 n p3 n p4 b p3 x Y I .", 15, false},
    {"InstallBeforeFinishInstallsWithoutAProgressPage", {0, 4, 6}, INSTALL_BEFORE_FINISH, "p0 n p4 n p6 x .", 0, true},
    {"WithoutInstallBeforeFinishNothingIsInstalled", {0, 4, 6}, 0, "p0 n p4 n p6 x .", 0, false},
    {"NextAtTheEndOfTheOrderEndsTheWizard", {0, 3}, 0, "p0 n p3 n .", 0, false},
    {"ThePageTypesWithoutAPageAreBlankPages", {0, 8, 10, 3}, 0, "p0 n 0 n n p3 x Y I .", 15, false},
    {"PreviewShowsOnePageAndExitsWithoutAQuestion", {0, 3, 4, 5, 6}, 0, "p3 x .", 0, false, true, 3, 0},
    {"PreviewInTheSecondLanguage", {0, 3, 4, 5, 6}, 0, "q3 x .", 0, false, true, 3, 1},
    {"PreviewOfTheProgressPageInstallsNothing", {0, 3, 4, 5, 6}, 0, "p5 x .", 0, false, true, 5, 0},
};

class Sequence : public ::testing::TestWithParam<SequenceCase> {};

void answerBox(Installer& setup, const std::string& text, int button) {
    HWND box = setup.waitForBox();
    ASSERT_TRUE(box) << "no message box";
    EXPECT_EQ(windowText(GetDlgItem(box, 0xFFFF)), text);
    ASSERT_TRUE(click(box, button));
    ASSERT_TRUE(waitUntil([&] { return !IsWindow(box); }, 5000));
}

TEST_P(Sequence, Cases) {
    const SequenceCase& c = GetParam();
    std::string dir = caseFolder(WIZARD_WORK_DIR);
    WizardPackage p;
    p.pageOrder = c.order;
    p.wizardOptions |= c.extraOptions;
    p.destination = dir + "\\App";
    CreateDirectoryA(p.destination.c_str(), nullptr);
    p.languages = 2;
    p.preview = c.preview;
    p.previewPage = c.previewPage;
    p.previewLanguage = c.previewLanguage;
    std::string exe = dir + "\\setup.exe";
    writeFile(exe, buildWizardInstaller(p));

    Installer setup;
    ASSERT_TRUE(setup.start(exe));
    std::istringstream script(c.script);
    for (std::string token; script >> token;) {
        SCOPED_TRACE("at " + token + " of: " + c.script);
        char t = token[0];
        if (t == 'p' || t == 'q') {
            ASSERT_TRUE(setup.waitForPage(std::string(1, char(t - 'a' + 'A')) + token.substr(1)))
                << "caption: " << setup.caption();
        } else if (t == 'n' || t == 'b' || t == 'x') {
            int id = t == 'n' ? IDOK : t == 'b' ? 1045 : IDCANCEL;
            ASSERT_TRUE(waitUntil([&] { return clickButton(setup.control(id)); }, 5000)) << "cannot click " << t;
        } else if (t == '!') {
            HWND button = setup.control(token[1] == 'b' ? 1045 : IDOK);
            ASSERT_TRUE(button);
            EXPECT_FALSE(IsWindowEnabled(button));
        } else if (t == 'E' || t == 'R') {
            ASSERT_TRUE(pressKey(setup.pi.dwThreadId, t == 'E' ? VK_ESCAPE : VK_RETURN));
        } else if (t == 'C') {
            ASSERT_TRUE(PostMessageA(setup.mainWindow(), WM_SYSCOMMAND, SC_CLOSE, 0));
        } else if (t == 'Y' || t == 'N') {
            answerBox(setup, EXIT_QUESTION, t == 'Y' ? IDYES : IDNO);
        } else if (t == 'I') {
            answerBox(setup, CANCELLED_NOTE, IDOK);
        } else if (t == '0') {
            ASSERT_TRUE(waitUntil([&] { return !setup.control(1000); }, 5000));
        } else if (t == '.') {
            ASSERT_TRUE(setup.ended()) << "still running at " << setup.caption();
        }
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(setup.finish("installer"), c.exitCode);
    EXPECT_EQ(fileExists(p.destination + "\\hello.txt"), c.installed);
}

INSTANTIATE_TEST_SUITE_P(Wizard, Sequence, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<SequenceCase>& info) { return info.param.name; });

// A second start while the wizard is shown brings the first forward and ends
// at once with 0, before loading its package.
TEST(Wizard, ASecondInstanceBringsTheFirstForward) {
    std::string dir = caseFolder(WIZARD_WORK_DIR);
    WizardPackage p;
    p.destination = dir + "\\App";
    std::string exe = dir + "\\setup.exe";
    writeFile(exe, buildWizardInstaller(p));
    Installer first, second;
    ASSERT_TRUE(first.start(exe));
    ASSERT_TRUE(first.waitForPage("P0"));
    ASSERT_TRUE(second.start(exe));
    ASSERT_TRUE(second.ended(10000));
    EXPECT_EQ(second.finish("second instance"), 0);
    EXPECT_TRUE(first.waitForPage("P0"));
    ASSERT_TRUE(clickButton(first.control(IDCANCEL)));
    answerBox(first, EXIT_QUESTION, IDYES);
    answerBox(first, CANCELLED_NOTE, IDOK);
    ASSERT_TRUE(first.ended());
    EXPECT_EQ(first.finish("installer"), 15);
}

}  // namespace

namespace {

// A package that asks for a silent installation installs without a window;
// /V shows its wizard all the same.
TEST(Wizard, ASilentPackageShowsItsWizardOnlyWithV) {
    std::string dir = caseFolder(WIZARD_WORK_DIR);
    WizardPackage p;
    p.look.flags = appearance::FLAG_SILENT;
    p.destination = dir + "\\App";
    CreateDirectoryA(p.destination.c_str(), nullptr);
    std::string exe = dir + "\\setup.exe";
    writeFile(exe, buildWizardInstaller(p));

    Installer shown;
    ASSERT_TRUE(shown.start(exe, "/V"));
    ASSERT_TRUE(shown.waitForPage("P0"));
    ASSERT_TRUE(clickButton(shown.control(IDCANCEL)));
    answerBox(shown, EXIT_QUESTION, IDYES);
    answerBox(shown, CANCELLED_NOTE, IDOK);
    ASSERT_TRUE(shown.ended());
    EXPECT_EQ(shown.finish("installer with /V"), 15);
    EXPECT_FALSE(fileExists(p.destination + "\\hello.txt"));

    Installer silent;
    ASSERT_TRUE(silent.start(exe));
    ASSERT_TRUE(silent.ended());
    EXPECT_EQ(silent.finish("silent installer"), 0);
    EXPECT_TRUE(fileExists(p.destination + "\\hello.txt"));
}

}  // namespace
