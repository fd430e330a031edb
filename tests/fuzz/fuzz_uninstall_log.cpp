// Fuzz target: the uninstaller's view of its own file. The chain start, the
// whole-log check, and then every walk and path the uninstaller would make.
#include <string.h>

#include "format/uninstall_log.h"

namespace {

// No component of a composed path may be "." or "..": the removal would leave its folder.
bool leavesItsFolder(const char* path) {
    for (const char* start = path;;) {
        const char* end = strchr(start, '\\');
        size_t n = end ? size_t(end - start) : strlen(start);
        if ((n == 1 && start[0] == '.') || (n == 2 && start[0] == '.' && start[1] == '.')) return true;
        if (!end) return false;
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t start = peImageEnd(data, size);
    if (start > size) __builtin_trap();
    UninstallLog log;
    if (readUninstallLog(data, size, &log) != LOG_OK) return 0;
    char path[LOG_PATH_CAPACITY];
    installFolderFromPlace(path, sizeof path, "C:\\Program Files\\Product\\Uninstal.exe", log.uninstallerPlace);
    for (int i = 0; i < log.installationCount; ++i) {
        const LogInstallation& in = log.installations[i];
        ByteCursor c = makeCursor(in.files.at, in.files.size);
        LogFileEntry e;
        uint32_t n = 0;
        while (nextFileEntry(c, e)) {
            // What passed the check composes inside the buffer and keeps to its folder.
            if (classifyLogFolder(e.folder) == LOG_FOLDER_BAD) __builtin_trap();
            composeLogPath(path, sizeof path, "C:\\P", e.folder, e.name);
            if (leavesItsFolder(path) || strchr(path, '*') || strchr(path, '?')) __builtin_trap();
            ++n;
        }
        if (n != in.files.count) __builtin_trap();
        c = makeCursor(in.shortcuts.at, in.shortcuts.size);
        LogShortcut s;
        n = 0;
        while (nextShortcut(c, s)) ++n;
        if (n != in.shortcuts.count) __builtin_trap();
        c = makeCursor(in.registry.at, in.registry.size);
        LogRegistryAction a;
        n = 0;
        while (nextRegistryAction(c, a)) {
            if (a.root < LOG_ROOT_FIRST || a.root > LOG_ROOT_LAST) __builtin_trap();
            ++n;
        }
        if (n != in.registry.count) __builtin_trap();
        c = makeCursor(in.createdFolders.at, in.createdFolders.size);
        LogText folder;
        n = 0;
        while (nextCreatedFolder(c, folder)) {
            // Only absolute folders, never a root, reach the removal.
            if (classifyLogFolder(folder) != LOG_FOLDER_ABSOLUTE || folder.length < 3) __builtin_trap();
            ++n;
        }
        if (n != in.createdFolders.count) __builtin_trap();
    }
    return 0;
}
