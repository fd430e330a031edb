// Exit codes of an unattended run: under /Q the ones deployment tools know
// (0, 3010, 1603), with the runtime's own code in the run log; without /Q
// the runtime's own, as before.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/e2e/engine/silent_install.h"

namespace {

using namespace engine_e2e;

struct QuietCase {
    const char* name;
    bool busyFile;          // an installed file held open: replaced at the restart
    bool badDestination;    // /D= names a folder below a file
    bool quiet;
    int exitCode;
    const char* logged;     // the run log's last line
};

TEST_F(SilentInstall, UnattendedRunsEndWithTheCodesDeploymentToolsKnow) {
    const QuietCase cases[] = {
        {"installed", false, false, true, 0, "exit code: 0"},
        {"restart needed", true, false, true, 3010, "exit code: -2"},
        {"restart needed, without /Q", true, false, false, -2, "exit code: -2"},
        {"failed", false, true, true, 1603, "exit code: 5"},
        {"failed, without /Q", false, true, false, 5, "exit code: 5"},
    };
    int index = 0;
    for (const QuietCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string folder = caseDir + "\\case " + std::to_string(++index);
        CreateDirectoryA(folder.c_str(), nullptr);
        std::string destination = folder + "\\app";
        CreateDirectoryA(destination.c_str(), nullptr);
        std::string target = destination + "\\busy.dll";
        writeFile(target, bytesOf("old"));
        HANDLE held = c.busyFile ? CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                               nullptr)
                                 : INVALID_HANDLE_VALUE;
        std::string arguments = c.quiet ? "/Q " : "";
        arguments += "/D=\"" + (c.badDestination ? target + "\\x" : destination) + "\" /L=\"" + folder + "\\run.log\"";
        std::string exe = folder + "\\setup.exe";
        writeFile(exe, buildInstaller(product({file("busy.dll", "new")}), runtimeImage()).volumes[0]);
        Outcome outcome = run(exe, arguments);
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_TRUE(outcome.restartPrompt.empty() || !c.quiet) << "no restart prompt under /Q";
        std::string log = readText(folder + "\\run.log");
        EXPECT_NE(log.find(std::string(c.logged) + "\r\n"), std::string::npos) << log;
    }
    clearPendingRenames();
}

}  // namespace
