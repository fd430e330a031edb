// Single-instance probe, platform detection, libraries and path buffers.
#include "runtime/startup/startup.h"
#include <commctrl.h>
#include <ole2.h>
#include "runtime/base/buffers.h"
#include "runtime/engine/engine.h"
#include "runtime/package/path_variables.h"
#include "runtime/state/installer_state.h"
#include "runtime/text/markup_win.h"

static bool bringOtherInstanceForward() {
    HWND other = FindWindowA(MAIN_WINDOW_CLASS, nullptr);
    if (!other) return false;
    HWND popup = GetLastActivePopup(other);
    BringWindowToTop(other);
    if (IsIconic(other)) ShowWindow(other, SW_RESTORE);
    if (popup != other) BringWindowToTop(popup);
    return true;
}

static char** const pathBuffers[] = {
    &state.packagePath, &state.volumePath, &state.destinationDir, &state.workPath,
    &state.scratchPath, &state.errorFileName, &state.uninstallerPath,
};

bool setStartState() {
    state.currentLanguage = -1;
    state.launchAtEnd = true;
    state.previewPage = NO_PREVIEW_PAGE;
    state.volumeHandle = INVALID_HANDLE_VALUE;
    for (char** buffer : pathBuffers) {
        size_t size = buffer == &state.workPath ? WORK_PATH_CAPACITY : PATH_CAPACITY;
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
    state.appInstance = instance;
    // Links open through the engine, which the text layer cannot name.
    markupHooks.expandPath = expandPathVariables;
    markupHooks.openDocument = openDocument;

    OSVERSIONINFOA version;
    version.dwOSVersionInfoSize = sizeof version;
    if (GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        state.isWindowsNT = true;
        state.isWindowsNT4 = version.dwMajorVersion == 4;
    }
    OleInitialize(nullptr);

    state.themeLibrary = LoadLibraryA("uxtheme.dll");
    if (state.themeLibrary)
        state.setThemeAppProperties = GetProcAddress(state.themeLibrary, "SetThemeAppProperties");
    InitCommonControls();

    state.richEditLibrary = LoadLibraryA("RICHED20.DLL");
    if (state.richEditLibrary) state.hasRichEdit20 = true;
    else state.richEditLibrary = LoadLibraryA("RICHED32.DLL");

    GetModuleFileNameA(instance, state.packagePath, PATH_CAPACITY);
    state.packagePath[PATH_CAPACITY - 1] = 0;
    return 1;
}

void shutDown() {
    clearLinks();
    releasePathBuffers();
    if (state.richEditLibrary) FreeLibrary(state.richEditLibrary);
    state.richEditLibrary = nullptr;
    if (state.themeLibrary) FreeLibrary(state.themeLibrary);
    state.themeLibrary = nullptr;
    state.setThemeAppProperties = nullptr;
    OleUninitialize();
}
