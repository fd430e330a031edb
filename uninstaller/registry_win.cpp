// Registry work of a removal: the keys of the registry list, shared-library
// counts and font entries.
#include "uninstaller/registry_win.h"

#include <windows.h>

#include "format/protected_keys.h"
#include "runtime/base/font_name.h"
#include "uninstaller/uninstaller_win.h"
#include "uninstaller/removal_win.h"
#include "uninstaller/dialogs_win.h"

// A LogText carries a length instead of a terminator, so the zero is added here. Text as long as
// the capacity is refused, because the zero would not fit, and the output is then left unchanged.
bool copyText(char* out, size_t capacity, LogText t) {
    if (t.length >= capacity) return false;
    memcpy(out, t.at, t.length);
    out[t.length] = 0;
    return true;
}

namespace {

const char SHARED_DLLS[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
const char FONTS_NT[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
const char FONTS_95[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Fonts";
// Bounds the recursion of deleteKeyTree, which keeps a 256-byte name on the stack at each level.
constexpr int MAX_KEY_DEPTH = 32;

// KEY_WOW64_64KEY for a 64-bit product's installation, else 0.
REGSAM view = 0;

// RegDeleteKeyA deletes in the program's own (32-bit) view; the 64-bit one
// needs RegDeleteKeyExA, which Windows before XP x64 lacks.
LONG deleteKeyIn(HKEY parent, const char* name) {
    typedef LONG(WINAPI * DeleteKeyEx)(HKEY, LPCSTR, REGSAM, DWORD);
    // Looked up at run time because a static import of a function the system lacks would keep the
    // whole program from starting.
    FARPROC ex = view ? GetProcAddress(GetModuleHandleA("advapi32.dll"), "RegDeleteKeyExA") : nullptr;
    if (ex) return reinterpret_cast<DeleteKeyEx>(reinterpret_cast<void*>(ex))(parent, name, view, 0);
    return RegDeleteKeyA(parent, name);
}

HKEY rootKey(uint32_t root) { return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(root)); }


// RegDeleteKey removes subkeys on the 95 family only; NT needs them gone first.
bool deleteKeyTree(HKEY parent, const char* name, int depth) {
    HKEY key;
    LONG rc = RegOpenKeyExA(parent, name, 0, KEY_READ | KEY_WRITE | DELETE | view, &key);
    // A key that is already gone counts as removed.
    if (rc == ERROR_FILE_NOT_FOUND) return true;
    if (rc != ERROR_SUCCESS || depth > MAX_KEY_DEPTH) return false;
    char child[256];
    bool ok = true;
    DWORD index = 0;
    // After a successful deletion the next child moves down to the same index. With A, B and C,
    // removing A brings B to index 0; if B stays, index 1 reaches C.
    while (RegEnumKeyA(key, index, child, sizeof child) == ERROR_SUCCESS) {
        // A child that stays moves the enumeration on, so the loop always ends.
        if (!deleteKeyTree(key, child, depth + 1)) {
            ok = false;
            ++index;
        }
    }
    // NT only marks a key as deleted while a handle to it is open, so the handle is closed first.
    RegCloseKey(key);
    // Tried even when a child stayed; ok still carries that failure to the caller.
    rc = deleteKeyIn(parent, name);
    return ok && (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND);
}

// A key that cannot be opened or queried counts as not empty, which stops deleteValue from
// climbing further.
bool keyIsEmpty(HKEY root, const char* path) {
    HKEY key;
    if (RegOpenKeyExA(root, path, 0, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
    DWORD subkeys = 1, values = 1;
    LONG rc = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS && subkeys == 0 && values == 0;
}

// Shortens the caller's key in place while it climbs to the parent keys; removeRegistryEntries
// copies a new key for each action, so this does no harm there.
void deleteValue(const LogRegistryAction& a, char* key) {
    HKEY root = rootKey(a.root), opened;
    char value[LOG_KEY_CAPACITY];
    if (!copyText(value, sizeof value, a.value)) return;
    LONG rc = RegOpenKeyExA(root, key, 0, KEY_QUERY_VALUE | KEY_SET_VALUE | view, &opened);
    if (rc == ERROR_FILE_NOT_FOUND) return;
    if (rc != ERROR_SUCCESS) {
        ++uninstaller.failures;
        return;
    }
    // The remembered folder of another installation of the product stays.
    char data[MAX_PATH + 1];
    // The query is offered one byte less than the buffer holds, since registry strings may come
    // without a terminator.
    DWORD type = 0, size = MAX_PATH;
    if (RegQueryValueExA(opened, value, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS &&
        type == REG_SZ && size <= MAX_PATH) {
        data[size] = 0;
        if (anotherInstallationOwns(data)) {
            RegCloseKey(opened);
            return;
        }
    }
    rc = RegDeleteValueA(opened, value);
    RegCloseKey(opened);
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) ++uninstaller.failures;
    // Removes at most depth levels, from the bottom up, and stops at the first that still holds
    // something. With depth 2, Software\Maker\App goes first, then Software\Maker; Software is not
    // touched.
    for (uint32_t level = 0; level < a.depth && keyIsEmpty(root, key); ++level) {
        if (deleteKeyIn(root, key) != ERROR_SUCCESS) return;
        char* last = nullptr;
        // CharNextA steps over double-byte characters, whose second byte can have the same value
        // as a backslash.
        for (char* p = key; *p; p = CharNextA(p))
            if (*p == '\\') last = p;
        if (!last) return;
        *last = 0;
    }
}

// A software-list entry is this product's only while it names this very
// uninstaller: another product's, or a later installation's elsewhere, stays.
bool namesThisUninstaller(HKEY root, const char* key) {
    HKEY opened;
    if (RegOpenKeyExA(root, key, 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS) return false;
    // Room for a path of 259 characters, two quotes and the terminator.
    char command[MAX_PATH + 2];
    DWORD type = 0, size = sizeof command - 1;
    LONG rc = RegQueryValueExA(opened, "UninstallString", nullptr, &type, reinterpret_cast<BYTE*>(command), &size);
    RegCloseKey(opened);
    if (rc != ERROR_SUCCESS || type != REG_SZ) return false;
    command[size < sizeof command ? size : sizeof command - 1] = 0;
    char* path = command;
    size_t n = strlen(path);
    // Only a pair of quotes around the entire command is removed. A command with switches behind
    // the path does not match, so its entry stays.
    if (n >= 2 && path[0] == '"' && path[n - 1] == '"') {
        path[n - 1] = 0;
        ++path;
    }
    if (lstrcmpiA(path, uninstaller.selfPath) == 0) return true;
    // Long and short names of the same file.
    char named[MAX_PATH], self[MAX_PATH];
    // GetShortPathNameA returns 0 on failure and the size it needs when the buffer is too small,
    // so only results between 1 and MAX_PATH - 1 are names that can be compared.
    DWORD a = GetShortPathNameA(path, named, MAX_PATH), b = GetShortPathNameA(uninstaller.selfPath, self, MAX_PATH);
    return a && a < MAX_PATH && b && b < MAX_PATH && lstrcmpiA(named, self) == 0;
}

void deleteKey(const LogRegistryAction& a, const char* key) {
    HKEY root = rootKey(a.root);
    // Only entries of the software list are tested for ownership; other keys go straight to
    // deleteKeyTree.
    if (classifyRegistryKey(a.root, a.key.at, a.key.length) == KEY_UNINSTALL_ENTRY) {
        // A per-user installation wrote the machine's entry into the user's own list.
        if (!namesThisUninstaller(root, key)) root = HKEY_CURRENT_USER;
        // Tests whichever root was settled on above. An entry that names another uninstaller in
        // both places stays and is not counted as a failure.
        if (!namesThisUninstaller(root, key)) return;
    }
    if (!deleteKeyTree(root, key, 0)) ++uninstaller.failures;
}

const char* bareName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; p = CharNextA(p))
        if (*p == '\\') name = p + 1;
    return name;
}

// Reader callback for readFontNameWith: 0 means that all n bytes arrived, and a short read is an
// error like any other.
int readFontBytes(void* context, uint32_t offset, uint8_t* buffer, uint32_t n) {
    HANDLE file = static_cast<HANDLE>(context);
    DWORD got = 0;
    if (SetFilePointer(file, LONG(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return 1;
    return ReadFile(file, buffer, n, &got, nullptr) && got == n ? 0 : 1;
}

}  // namespace

// The setting lasts until the next call, so it has to be made before an installation's shared
// counts and registry entries are handled. removeFontEntry does not use it.
void useRegistryView(const LogInstallation& installation) { view = installation.view64 ? KEY_WOW64_64KEY : 0; }

void removeRegistryEntries(const LogInstallation& installation) {
    if (!installation.registry.count) return;
    showProgress(LOG_TEXT_PROGRESS_REGISTRY, "");
    ByteCursor c = makeCursor(installation.registry.at, installation.registry.size);
    LogRegistryAction a;
    char key[LOG_KEY_CAPACITY];
    while (nextRegistryAction(c, a)) {
        if (copyText(key, sizeof key, a.key)) {
            if (a.action == LOG_DELETE_KEY) deleteKey(a, key);
            if (a.action == LOG_DELETE_VALUE) deleteValue(a, key);
        }
        // Stepped for skipped entries too, because countSteps counted every logged action into the
        // total.
        stepProgress();
    }
}

void decreaseSharedCount(const char* path, bool* unused) {
    *unused = true;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, SHARED_DLLS, 0, KEY_QUERY_VALUE | KEY_SET_VALUE | view, &key) != ERROR_SUCCESS) return;
    DWORD type = 0, count = 0, size = sizeof count;
    // A count of 3 is written back as 2 and the file stays in use. A count of 1 or 0, or a missing
    // or odd-sized value, removes the entry and reports the file as unused, as does a list that
    // cannot be opened.
    if (RegQueryValueExA(key, path, nullptr, &type, reinterpret_cast<BYTE*>(&count), &size) == ERROR_SUCCESS &&
        size == sizeof count && count > 1) {
        --count;
        // Written back with the type it was found with, as the test above looks at the size and
        // not at the type.
        RegSetValueExA(key, path, 0, type, reinterpret_cast<const BYTE*>(&count), sizeof count);
        *unused = false;
    } else {
        RegDeleteValueA(key, path);
    }
    RegCloseKey(key);
}

// Must run while the file still exists, because the registry value's name is built from the font
// name stored in it; removeFile therefore calls this before deleting.
void removeFontEntry(const char* path) {
    char name[FONT_NAME_CAPACITY], valueName[FONT_NAME_CAPACITY + 12];
    name[0] = 0;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        readFontNameWith(readFontBytes, file, name);
        // Closed here because an open handle without delete sharing would make the later deletion
        // fail.
        CloseHandle(file);
    }
    // Unloads the font, since a loaded font keeps its file in use.
    RemoveFontResourceA(path);
    HKEY key;
    if (fontValueName(valueName, sizeof valueName, name) &&
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, uninstaller.isWindowsNT ? FONTS_NT : FONTS_95, 0,
                      KEY_QUERY_VALUE | KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        // Only the entry that names this very file: another font of the same
        // name stays registered.
        char data[MAX_PATH];
        DWORD type = 0, size = sizeof data - 1;
        if (RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS &&
            type == REG_SZ) {
            data[size < sizeof data ? size : sizeof data - 1] = 0;
            // An entry may hold the bare file name or the full path, so both forms are compared.
            if (lstrcmpiA(data, bareName(path)) == 0 || lstrcmpiA(data, path) == 0) RegDeleteValueA(key, valueName);
        }
        RegCloseKey(key);
    }
    DWORD_PTR result;
    // A plain broadcast would wait for every top-level window; here each gets at most 2000 ms, and
    // hung ones are passed over.
    SendMessageTimeoutA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0, SMTO_ABORTIFHUNG, 2000, &result);
}
