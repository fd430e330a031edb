/* A self-registering library: registration writes its own path under
   HKCU\Software\PavoFinishTest, value Registered; unregistration removes it. */
#include <windows.h>

/* Keeps the module handle received at load, so that registration can ask for this library's own
   path; a null handle would give the path of the program that loaded it. */
static HMODULE self;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) self = instance;
    return TRUE;
}

__declspec(dllexport) HRESULT WINAPI DllRegisterServer(void) {
    char path[MAX_PATH];
    HKEY key;
    DWORD n = GetModuleFileNameA(self, path, sizeof path);
    if (RegCreateKeyA(HKEY_CURRENT_USER, "Software\\PavoFinishTest", &key) != ERROR_SUCCESS) return E_FAIL;
    /* n leaves out the terminating null, which the size of a REG_SZ value must include. */
    RegSetValueExA(key, "Registered", 0, REG_SZ, (const BYTE*)path, n + 1);
    RegCloseKey(key);
    return S_OK;
}

__declspec(dllexport) HRESULT WINAPI DllUnregisterServer(void) {
    HKEY key;
    /* A missing key counts as success, so unregistering without an earlier registration succeeds. */
    if (RegOpenKeyA(HKEY_CURRENT_USER, "Software\\PavoFinishTest", &key) != ERROR_SUCCESS) return S_OK;
    RegDeleteValueA(key, "Registered");
    RegCloseKey(key);
    return S_OK;
}
