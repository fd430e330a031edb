/* A self-registering library for the engine tests: each entry leaves a trace
   under HKCU\Software\PavoEngineTest, named after the call, holding the path
   of the file that was called. */
#include <windows.h>

static HINSTANCE self;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) self = instance;
    return TRUE;
}

static HRESULT trace(const char* name) {
    char path[MAX_PATH];
    HKEY key;
    DWORD n = GetModuleFileNameA(self, path, sizeof path);
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\PavoEngineTest", 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key,
                        NULL) != ERROR_SUCCESS)
        return E_FAIL;
    RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)path, n + 1);
    RegCloseKey(key);
    return S_OK;
}

__declspec(dllexport) HRESULT WINAPI DllRegisterServer(void) { return trace("Registered"); }
__declspec(dllexport) HRESULT WINAPI DllUnregisterServer(void) { return trace("Unregistered"); }
