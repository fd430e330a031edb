// Fonts: added to the system's font table, registered under their full name
// so they load again after a restart, and removed the same way.
#include "runtime/engine/fonts_win.h"

#include <windows.h>
#include <string.h>

#include "runtime/base/font_name.h"
#include "runtime/base/path_logic.h"
#include "runtime/base/file_ops_win.h"

namespace {

// Installing and removing a font run the same steps: read the full name out of the font file,
// change the session's font table, change the matching value under the machine's Fonts key, then
// tell running programs. The registry value is found again only by that name, so removeFont needs
// the file still in place and readable.
constexpr size_t VALUE_NAME_CAPACITY = FONT_NAME_CAPACITY + 16;

// Callback for readFontNameWith: context points to the open handle, and a nonzero result reports a
// failed seek or read.
int readAt(void* context, uint32_t offset, uint8_t* buffer, uint32_t n) {
    HANDLE file = *static_cast<HANDLE*>(context);
    if (seekTo(file, offset) == INVALID_SET_FILE_POINTER) return 1;
    return readExact(file, buffer, n);
}

const char* fontsKey() {
    return startupState().isWindowsNT ? "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"
                             : "Software\\Microsoft\\Windows\\CurrentVersion\\Fonts";
}

void broadcastFontChange() { SendMessageA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0); }

}  // namespace

void readFontName(const char* path, char* name) {
    // Set first, so a file that cannot be opened leaves an empty name rather than stack garbage.
    name[0] = 0;
    HANDLE file = openFile(path, FILE_READ);
    if (file == INVALID_HANDLE_VALUE) return;
    readFontNameWith(readAt, &file, name);
    closeFile(file);
}

void installFont(const char* path) {
    char name[FONT_NAME_CAPACITY];
    readFontName(path, name);
    // This loads the font for the current session only; the registry value below brings it back
    // after a restart.
    AddFontResourceA(path);
    char valueName[VALUE_NAME_CAPACITY];
    HKEY key;
    if (fontValueName(valueName, sizeof valueName, name) && RegOpenKeyA(HKEY_LOCAL_MACHINE, fontsKey(), &key) == ERROR_SUCCESS) {
        // The bare file name is stored, which Windows looks up in its Fonts folder.
        const char* file = lastComponent(path);
        RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(file), DWORD(strlen(file)));
        RegCloseKey(key);
    }
    broadcastFontChange();
}

void removeFont(const char* path) {
    char name[FONT_NAME_CAPACITY];
    readFontName(path, name);
    RemoveFontResourceA(path);
    char valueName[VALUE_NAME_CAPACITY];
    HKEY key;
    if (fontValueName(valueName, sizeof valueName, name) && RegOpenKeyA(HKEY_LOCAL_MACHINE, fontsKey(), &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, valueName);
        RegCloseKey(key);
    }
    // Sent even when the registry step was skipped, because the font table may have changed
    // already.
    broadcastFontChange();
}
