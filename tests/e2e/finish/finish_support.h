// Helpers of the finishing tests: the RunOnce entries the installer leaves,
// shell links read back, and the lines the recorder program writes.
#pragma once
#include <windows.h>

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/win/files.h"
#include "tests/support/win/installer_run.h"
#include "tests/support/win/registry.h"
#include "tests/support/win/system_folders.h"

const char RUN_ONCE[] = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
const char TEST_KEY[] = "Software\\PavoFinishTest";

// The RunOnce values the installer wrote ("MirelLaunch" and three digits).
std::vector<std::pair<std::string, std::string>> runOnceValues();
void clearRunOnce();

struct LinkInfo {
    bool loaded = false;
    std::string target, arguments, workingFolder, iconFile;
    int iconIndex = -1;
    uint32_t showCommand = 0;   // read from the file itself: Load reports 1 whatever it holds
};
// The link as the shell reads it back (COM initialised by the caller).
LinkInfo readLink(const std::string& path);

// The lines a recorder appended to `path`: waits until there are at least
// `count` (up to `ms`), then until no program from the file's folder runs
// any more, so that lines of programs that should not have started show too.
std::vector<std::string> recordedLines(const std::string& path, size_t count, DWORD ms = 8000);
