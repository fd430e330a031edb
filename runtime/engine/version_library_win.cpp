// Lazy binding of version.dll.
#include "runtime/engine/version_library_win.h"

const VersionLibrary* versionLibrary() {
    static VersionLibrary library;
    static int loaded;   // 0 not tried, 1 ready, -1 missing
    if (loaded == 0) {
        loaded = -1;
        if (HMODULE module = LoadLibraryA("version.dll")) {
            library.getFileVersionInfoSize = reinterpret_cast<DWORD(WINAPI*)(LPCSTR, LPDWORD)>(
                reinterpret_cast<void*>(GetProcAddress(module, "GetFileVersionInfoSizeA")));
            library.getFileVersionInfo = reinterpret_cast<BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, LPVOID)>(
                reinterpret_cast<void*>(GetProcAddress(module, "GetFileVersionInfoA")));
            library.verQueryValue = reinterpret_cast<BOOL(WINAPI*)(LPCVOID, LPCSTR, LPVOID*, PUINT)>(
                reinterpret_cast<void*>(GetProcAddress(module, "VerQueryValueA")));
            library.verFindFile =
                reinterpret_cast<DWORD(WINAPI*)(DWORD, LPCSTR, LPCSTR, LPCSTR, LPSTR, PUINT, LPSTR, PUINT)>(
                    reinterpret_cast<void*>(GetProcAddress(module, "VerFindFileA")));
            if (library.getFileVersionInfoSize && library.getFileVersionInfo && library.verQueryValue &&
                library.verFindFile)
                loaded = 1;
        }
    }
    return loaded == 1 ? &library : nullptr;
}
