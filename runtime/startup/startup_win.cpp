// Single-instance probe, platform detection, libraries and path buffers.
#include "runtime/startup/startup_win.h"
#include <commctrl.h>
#include <ole2.h>
#include "runtime/base/buffers.h"
#include "runtime/engine/launcher_win.h"
#include "runtime/package/loader_win.h"
#include "runtime/package/path_variables.h"
#include "runtime/package/volume_reader_win.h"
#include "runtime/state/installer_state_win.h"
#include "runtime/startup/own_state.h"
#include "runtime/text/markup_win.h"
#include "runtime/wizard/pages/finish_page_win.h"

// Brings the installer process up and takes it down again. startUp first looks for a main window
// of the same class and, finding one, raises it and returns 0; otherwise it fills the shared
// start-up state that later code reads, returning 1, or -1 when a path buffer cannot be allocated.
// shutDown releases the buffers, libraries and OLE again.
static bool bringOtherInstanceForward() {
    HWND other = FindWindowA(MAIN_WINDOW_CLASS, nullptr);
    if (!other) return false;
    HWND popup = GetLastActivePopup(other);
    BringWindowToTop(other);
    if (IsIconic(other)) ShowWindow(other, SW_RESTORE);
    // GetLastActivePopup returns the window itself when it has no popup, so only a real dialog is
    // raised, after its owner.
    if (popup != other) BringWindowToTop(popup);
    return true;
}

// Addresses of the pointers, not their values: allocation and release walk this one list, so a new
// path buffer belongs here.
static constexpr char** pathBuffers[] = {
    &ownStartup().packagePath, &ownStartup().volumePath, &ownStartup().destinationDir, &ownStartup().workPath,
    &ownStartup().scratchPath, &ownStartup().errorFileName, &ownStartup().uninstallerPath,
};

bool setStartState() {
    initPackageState();
    offerLaunchAtEnd(true);
    initVolumeCursor();
    for (char** buffer : pathBuffers) {
        // The slot's address is compared, which works while every pointer is still null; workPath
        // gets 520 bytes.
        size_t size = buffer == &ownStartup().workPath ? WORK_PATH_CAPACITY : PATH_CAPACITY;
        if (!allocateZeroed(size, buffer)) return false;
    }
    return true;
}

void releasePathBuffers() {
    for (char** buffer : pathBuffers) releaseBuffer(buffer);
}

int startUp(HINSTANCE instance) {
    if (bringOtherInstanceForward()) return 0;
    // Without its buffers the installer cannot even name a file; it stops
    // quietly, as it has no texts yet to explain.
    if (!setStartState()) return -1;
    ownStartup().appInstance = instance;
    // Links open through the engine, which the text layer cannot name.
    markupHooks.expandPath = expandPathVariables;
    markupHooks.openDocument = openDocument;

    OSVERSIONINFOA version;
    version.dwOSVersionInfoSize = sizeof version;
    // The platform test comes first because Windows 95 and 98 also report major version 4.
    if (GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        ownStartup().isWindowsNT = true;
        ownStartup().isWindowsNT4 = version.dwMajorVersion == 4;
    }
    OleInitialize(nullptr);

    ownStartup().themeLibrary = LoadLibraryA("uxtheme.dll");
    if (ownStartup().themeLibrary)
        ownStartup().setThemeAppProperties = GetProcAddress(ownStartup().themeLibrary, "SetThemeAppProperties");
    InitCommonControls();

    // Loading the library registers its rich-edit window class; the handle is kept only for
    // FreeLibrary.
    ownStartup().richEditLibrary = LoadLibraryA("RICHED20.DLL");
    if (ownStartup().richEditLibrary) ownStartup().hasRichEdit20 = true;
    else ownStartup().richEditLibrary = LoadLibraryA("RICHED32.DLL");

    GetModuleFileNameA(instance, ownStartup().packagePath, PATH_CAPACITY);
    // Windows XP leaves a truncated path unterminated.
    ownStartup().packagePath[PATH_CAPACITY - 1] = 0;
    return 1;
}

void shutDown() {
    clearLinks();
    releasePathBuffers();
    if (ownStartup().richEditLibrary) FreeLibrary(ownStartup().richEditLibrary);
    ownStartup().richEditLibrary = nullptr;
    if (ownStartup().themeLibrary) FreeLibrary(ownStartup().themeLibrary);
    ownStartup().themeLibrary = nullptr;
    // It pointed into the library just freed.
    ownStartup().setThemeAppProperties = nullptr;
    OleUninitialize();
}
