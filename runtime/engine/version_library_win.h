// The version library, loaded when first needed so the runtime imports only
// the DLLs every Windows loads anyway.
#pragma once
#include <windows.h>

struct VersionLibrary {
    DWORD (WINAPI* getFileVersionInfoSize)(LPCSTR, LPDWORD);
    BOOL (WINAPI* getFileVersionInfo)(LPCSTR, DWORD, DWORD, LPVOID);
    BOOL (WINAPI* verQueryValue)(LPCVOID, LPCSTR, LPVOID*, PUINT);
    DWORD (WINAPI* verFindFile)(DWORD, LPCSTR, LPCSTR, LPCSTR, LPSTR, PUINT, LPSTR, PUINT);
};

// Null when "version.dll" or one of its entries is missing.
const VersionLibrary* versionLibrary();
