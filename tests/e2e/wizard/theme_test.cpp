// The packaging tool's themes as the runtime shows them: every page of the
// example product, built as a preview package by pavo in the modern and the
// classic theme, keeps each control inside its panel, apart from the others
// and tall enough for a line of text.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include "tests/e2e/wizard/wizard_package.h"

using namespace wizard_test;

namespace {

struct ChildList { std::vector<HWND> windows; HWND parent; };
BOOL CALLBACK collectChild(HWND h, LPARAM p) {
    ChildList* list = reinterpret_cast<ChildList*>(p);
    if (GetParent(h) == list->parent && IsWindowVisible(h)) list->windows.push_back(h);
    return TRUE;
}

std::vector<HWND> visibleChildren(HWND parent) {
    ChildList list{{}, parent};
    EnumChildWindows(parent, collectChild, LPARAM(&list));
    return list.windows;
}

bool isGroupBox(HWND h) {
    char cls[16] = {};
    GetClassNameA(h, cls, sizeof cls);
    return lstrcmpiA(cls, "Button") == 0 && (GetWindowLongA(h, GWL_STYLE) & 0xF) == BS_GROUPBOX;
}

bool inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

// Every visible control of a panel lies inside it, overlaps no other (a group
// box holds the controls it frames) and is at least one text line high.
void checkPanel(HWND panel, const std::string& what) {
    ASSERT_TRUE(panel) << what;
    RECT outer;
    GetWindowRect(panel, &outer);
    std::vector<HWND> controls = visibleChildren(panel);
    EXPECT_FALSE(controls.empty()) << what;
    for (size_t i = 0; i < controls.size(); ++i) {
        RECT a;
        GetWindowRect(controls[i], &a);
        int id = GetDlgCtrlID(controls[i]);
        EXPECT_TRUE(inside(a, outer)) << what << ": control " << id << " leaves its panel";
        EXPECT_GE(a.bottom - a.top, 14) << what << ": control " << id << " is too low for a line";
        for (size_t j = i + 1; j < controls.size(); ++j) {
            RECT b, overlap;
            GetWindowRect(controls[j], &b);
            if (!IntersectRect(&overlap, &a, &b)) continue;
            bool framed = (isGroupBox(controls[i]) && inside(b, a)) || (isGroupBox(controls[j]) && inside(a, b));
            EXPECT_TRUE(framed) << what << ": controls " << id << " and " << GetDlgCtrlID(controls[j]) << " overlap";
        }
    }
}

class DefaultTheme : public ::testing::TestWithParam<const char*> {};

TEST_P(DefaultTheme, EveryControlFitsItsPanel) {
    std::string exe = hostToWine(std::string(THEME_PREVIEW_DIR) + "/example-" + GetParam() + ".exe");
    ASSERT_TRUE(fileExists(exe)) << exe;
    Installer setup;
    ASSERT_TRUE(setup.start(exe));
    ASSERT_TRUE(waitFor([&] { return setup.control(IDCANCEL); }, 10000));
    ASSERT_GT(stillScreenshot().width, 0);
    HWND body = setup.control(1000);
    ASSERT_TRUE(body);
    checkPanel(GetParent(body), std::string(GetParam()) + " page");
    if (HWND title = setup.control(1046)) checkPanel(GetParent(title), std::string(GetParam()) + " header");
    checkPanel(GetParent(setup.control(IDCANCEL)), "button bar");
    setup.kill();
    setup.finish("preview");
}

// The windowed wizard at the display's DPI (this suite runs at 96, 120, 144
// and 192): its stored 96-DPI size times the DPI's factor, within 2 %.
TEST(WizardAtDpi, WindowedSizeFollowsTheDisplay) {
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    double factor = dpi / 96.0;
    ReleaseDC(nullptr, screen);
    // The DPIs run at once, in sessions of their own, so each has its folder.
    std::string root = std::string(WIZARD_WORK_DIR) + "/" + std::to_string(dpi);
    std::string dir = caseFolder(root.c_str());
    WizardPackage p;
    p.destination = dir + "\\App";
    std::string exe = dir + "\\setup.exe";
    writeFile(exe, buildWizardInstaller(p));
    Installer setup;
    ASSERT_TRUE(setup.start(exe));
    ASSERT_TRUE(waitFor([&] { return setup.control(IDCANCEL); }, 10000));
    RECT client;
    GetClientRect(setup.mainWindow(), &client);
    double width = p.look.wizardWidth * factor, height = p.look.wizardHeight * factor;
    EXPECT_NEAR(client.right, width, width * 0.02) << "at " << factor * 96 << " DPI";
    EXPECT_NEAR(client.bottom, height, height * 0.02) << "at " << factor * 96 << " DPI";
    RECT button;
    GetWindowRect(setup.control(IDCANCEL), &button);
    EXPECT_NEAR(button.bottom - button.top, 23 * factor, 2) << "the buttons scale too";

    // Moved to a monitor of another DPI (Wine sends no WM_DPICHANGED: the
    // test does, without the suggested rectangle the wizard does not need).
    double other = factor == 1.0 ? 1.5 : 1.0;
    SendMessageA(setup.mainWindow(), 0x02E0, MAKEWPARAM(UINT(other * 96), UINT(other * 96)), 0);
    GetClientRect(setup.mainWindow(), &client);
    width = p.look.wizardWidth * other, height = p.look.wizardHeight * other;
    EXPECT_NEAR(client.right, width, width * 0.02) << "moved to " << other * 96 << " DPI";
    EXPECT_NEAR(client.bottom, height, height * 0.02) << "moved to " << other * 96 << " DPI";
    GetWindowRect(setup.control(IDCANCEL), &button);
    EXPECT_NEAR(button.bottom - button.top, 23 * other, 2) << "the buttons follow";
    RECT bar;
    GetWindowRect(GetParent(setup.control(IDCANCEL)), &bar);
    EXPECT_LE(button.right, bar.right) << "and stay on their bar";
    setup.kill();
    setup.finish("wizard");
}

// The modern theme's own captions: "Browse…" on the browse button and Finish,
// Back hidden, on the finish page; the classic package keeps "..." and Exit
// with Back shown and greyed.
TEST(ThemeCaptions, ModernNamesBrowseAndFinishClassicKeepsItsOwn) {
    struct Case { const char* preview; int id; const wchar_t* caption; int backVisible; };
    const Case cases[] = {
        {"modern-directory", 1005, L"Browse\u2026", 1}, {"modern-finish", IDCANCEL, L"Finish", 0},
        {"classic-directory", 1005, L"...", 1},          {"classic-finish", IDCANCEL, L"Exit", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preview);
        Installer setup;
        ASSERT_TRUE(setup.start(hostToWine(std::string(THEME_PREVIEW_DIR) + "/example-" + c.preview + ".exe")));
        std::wstring shown;
        // The bar's buttons exist before the page names them: wait for the caption, then say what it is.
        waitFor([&]() -> HWND {
            wchar_t text[64] = {};
            HWND control = setup.control(c.id);
            if (control) GetWindowTextW(control, text, 64);
            shown = text;
            shown.erase(std::remove(shown.begin(), shown.end(), L'&'), shown.end());
            return shown == c.caption && setup.control(1000) ? control : nullptr;
        }, 10000);
        EXPECT_TRUE(shown == c.caption) << "control " << c.id << " reads " << std::string(shown.begin(), shown.end());
        HWND back = setup.control(1045);   // the driver finds shown controls only
        EXPECT_EQ(c.backVisible, back && IsWindowVisible(back) ? 1 : 0);
        setup.kill();
        setup.finish("preview");
    }
}

INSTANTIATE_TEST_SUITE_P(Example, DefaultTheme,
                         ::testing::Values("modern-welcome", "modern-information", "modern-licence",
                                           "modern-directory", "modern-confirmation", "modern-progress",
                                           "modern-finish", "classic-welcome", "classic-information",
                                           "classic-licence", "classic-directory", "classic-confirmation",
                                           "classic-progress", "classic-finish"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

}  // namespace
