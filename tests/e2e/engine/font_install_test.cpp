// Fonts installed silently: added to the system, announced, registered
// under their Macintosh full name, and replaced by a newer version.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "tests/e2e/engine/silent_install.h"

namespace {

using namespace engine_e2e;

// 0 when a new process knows the face, 1 when it does not.
int probeFont(const std::string& face) {
    PROCESS_INFORMATION pi;
    if (!startProcess(commandLine(hostToWine(FONT_PROBE), "\"" + face + "\""), nullptr, &pi)) return -1;
    WaitForSingleObject(pi.hProcess, 30000);
    return endProcess(pi, "the font probe");
}

// A hidden top-level window of this thread that counts WM_FONTCHANGE
// broadcasts while runInstaller pumps its messages.
class FontChangeCounter {
public:
    FontChangeCounter() {
        WNDCLASSA c = {};
        c.lpfnWndProc = proc;
        c.hInstance = GetModuleHandleA(nullptr);
        c.lpszClassName = "PavoFontChangeCounter";
        RegisterClassA(&c);
        count() = 0;
        window = CreateWindowA(c.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, c.hInstance, nullptr);
    }
    ~FontChangeCounter() { DestroyWindow(window); }
    static int& count() { static int n = 0; return n; }
private:
    HWND window;
    static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM a, LPARAM b) {
        if (m == WM_FONTCHANGE) ++count();
        return DefWindowProcA(w, m, a, b);
    }
};

TEST_F(SilentInstall, FontsAreAddedRegisteredUnderTheirMacintoshNameAndReplaced) {
    std::string fonts = specialFolder(CSIDL_FONTS);
    std::string named = fonts + "\\pavo_e2e_named.ttf", plain = fonts + "\\pavo_e2e_plain.ttf";
    const char* values[] = {"Pavo Mac Full Name (TrueType)", "Pavo Mac Second Name (TrueType)",
                            "Pavo Named Face (TrueType)", "Pavo Plain Face (TrueType)"};
    auto cleanUp = [&] {
        DeleteFileA(named.c_str());
        DeleteFileA(plain.c_str());
        for (const char* v : values) deleteValue(HKEY_LOCAL_MACHINE, NT_FONTS, v);
    };
    cleanUp();
    ASSERT_EQ(probeFont("Pavo Named Face"), 1) << "the probe must not know the face yet";
    // The value that points at a file, whatever its name.
    auto valueFor = [](const std::string& file) {
        std::string found;
        for (const auto& v : textValues(HKEY_LOCAL_MACHINE, NT_FONTS))
            if (lstrcmpiA(v.second.c_str(), file.c_str()) == 0) found = v.first;
        return found;
    };

    TestItem withMac = file("pavo_e2e_named.ttf", "", DEST_FONTS);
    withMac.content = fontFile("Pavo Named Face", "Pavo Mac Full Name");
    TestItem withoutMac = file("pavo_e2e_plain.ttf", "", DEST_FONTS);
    withoutMac.content = fontFile("Pavo Plain Face", "");
    {
        FontChangeCounter broadcasts;
        EXPECT_EQ(install(product({withMac, withoutMac})).exitCode, 0);
        EXPECT_EQ(FontChangeCounter::count(), 2) << "one WM_FONTCHANGE per font";
    }
    EXPECT_EQ(readFile(named), withMac.content);
    EXPECT_EQ(readFile(plain), withoutMac.content);
    std::string value;
    DWORD type = 0;
    EXPECT_TRUE(readValue(HKEY_LOCAL_MACHINE, NT_FONTS, values[0], &value, &type));
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_STREQ(value.c_str(), "pavo_e2e_named.ttf") << "the bare file name";
    EXPECT_EQ(valueFor("pavo_e2e_plain.ttf"), "") << "no Macintosh full name, no registration";
    EXPECT_EQ(probeFont("Pavo Named Face"), 0);
    EXPECT_EQ(probeFont("Pavo Plain Face"), 0);

    // A new version of the font: the old one is removed under its own name first.
    withMac.content = fontFile("Pavo Named Face", "Pavo Mac Second Name");
    EXPECT_EQ(install(product({withMac})).exitCode, 0);
    EXPECT_EQ(readFile(named), withMac.content);
    EXPECT_FALSE(readValue(HKEY_LOCAL_MACHINE, NT_FONTS, values[0], &value));
    EXPECT_TRUE(readValue(HKEY_LOCAL_MACHINE, NT_FONTS, values[1], &value));
    EXPECT_STREQ(value.c_str(), "pavo_e2e_named.ttf");
    EXPECT_TRUE(temporaryFiles(fonts).empty());
    cleanUp();
}

}  // namespace
