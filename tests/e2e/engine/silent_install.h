// Shared ground of the engine's end-to-end cases: silent installers built
// for each case in a fresh folder and run under Wine as a user would.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "format/records.h"
#include "runtime/engine/item_list.h"
#include "tests/support/win/files.h"
#include "tests/support/win/installer_run.h"
#include "tests/support/portable/package_builder.h"
#include "tests/support/win/registry.h"
#include "tests/support/win/system_folders.h"

namespace engine_e2e {

const char TITLE[] = "Pavo Engine Test";
const char NT_FONTS[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
const char W95_FONTS[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Fonts";
const char TRACE_KEY[] = "Software\\PavoEngineTest";

inline const std::string workDir = hostToWine(ENGINE_WORK_DIR);

// Every ".$$?" file left under path.
std::vector<std::string> temporaryFiles(const std::string& path);

// An item with all ten strings, the custom folder last.
TestItem file(const std::string& name, const std::string& content, uint32_t kind = DEST_INSTALL_PATH,
              uint32_t flags = 0);

// A TrueType font the system accepts and knows by `family`: Wine's Marlett
// with its naming table replaced (Windows names only, plus a Macintosh full
// name when one is given). Made here, never stored in the tree.
Bytes fontFile(const std::string& family, const std::string& macFullName);

// Runs an installer to its end, answering every message box with `answer`.
inline Outcome run(const std::string& exe, const std::string& arguments = "", int answer = IDNO) {
    return runInstaller(commandLine(exe, arguments), workDir.c_str(),
                        [answer](const std::string&) { return answer; });
}

// A fresh folder for one case, with the installer's destination inside it.
class SilentInstall : public CaseFolderTest {
protected:
    SilentInstall() : CaseFolderTest(workDir) {}
    std::string app;
    void SetUp() override {
        CaseFolderTest::SetUp();
        app = caseDir + "\\Program Folder";
    }
    Outcome install(const TestProduct& product, const std::string& arguments = "", int answer = IDNO,
                    const char* exeName = "setup.exe") {
        std::string exe = caseDir + "\\" + exeName;
        writeFile(exe, buildInstaller(product, runtimeImage()).volumes[0]);
        return run(exe, arguments, answer);
    }
    TestProduct product(std::vector<TestItem> items) {
        return silentProduct(TITLE, "Engine Test", app, std::move(items));
    }
    // The same with a wizard of its progress and finish pages.
    TestProduct wizard(std::vector<TestItem> items) {
        return wizardProduct(TITLE, "Engine Test", app, std::move(items));
    }
};

}  // namespace engine_e2e
