/* A self-registering library for the uninstaller tests: registering leaves
   HKCU\Software\PavoUninstallTest "Registered", unregistering takes it away. */
#include <windows.h>

/* Registration writes one value under this key and unregistration deletes the value and then the
   key, so calling both leaves the registry without a trace. */
static const char KEY[] = "Software\\PavoUninstallTest";

__declspec(dllexport) HRESULT WINAPI DllRegisterServer(void) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, KEY, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL) != ERROR_SUCCESS)
        return E_FAIL;
    /* The size 4 is the three letters of "yes" and the terminating null. */
    RegSetValueExA(key, "Registered", 0, REG_SZ, (const BYTE*)"yes", 4);
    RegCloseKey(key);
    return S_OK;
}

__declspec(dllexport) HRESULT WINAPI DllUnregisterServer(void) {
    HKEY key;
    /* Without the key there is nothing to take back, which counts as success. */
    if (RegOpenKeyExA(HKEY_CURRENT_USER, KEY, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return S_OK;
    RegDeleteValueA(key, "Registered");
    RegCloseKey(key);
    RegDeleteKeyA(HKEY_CURRENT_USER, KEY);
    return S_OK;
}
