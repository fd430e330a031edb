// Language selection and the default destination directory.
#include "runtime/package/language.h"

#include "runtime/base/bounded_text.h"

#include <windows.h>
#include <string.h>

#include "runtime/base/string_scan.h"

#include "format/byte_order.h"
#include "format/records.h"
#include "format/remembered_ini.h"
#include "runtime/base/registry_root_win.h"
#include "runtime/package/path_variables.h"
#include "runtime/state/installer_state_win.h"
#include "runtime/package/own_state.h"

void selectLanguage(int language) {
    if (language < 0 || language >= ownPackage().languageCount || !ownPackage().languageBlocks[language]) return;
    int current = ownPackage().currentLanguage;
    if (current >= 0 && current < MAX_LANGUAGES && ownPackage().defaultDirectories[current] && startupState().destinationDir)
        copyTruncated(ownPackage().defaultDirectories[current], PATH_CAPACITY, startupState().destinationDir);
    ownPackage().currentLanguage = language;
    ownPackage().currentItemCount = 0;
    ownPackage().currentItemList = nullptr;
    if (const uint8_t* list = ownPackage().itemLists[language]) {
        ownPackage().currentItemCount = getU32(list);
        ownPackage().currentItemList = list + 4;
    }
    ownPackage().currentLanguageBlock = ownPackage().languageBlocks[language];
    if (ownPackage().defaultDirectories[language] && startupState().destinationDir)
        copyTruncated(startupState().destinationDir, PATH_CAPACITY, ownPackage().defaultDirectories[language]);
}

// The stored folder from the registry value; empty when it cannot be read.
static void readRegistryFolder(const uint8_t* block, char* out) {
    const char* key = blockString(block, lang::REGISTRY_KEY);
    if (!key) return;
    HKEY opened;
    if (RegOpenKeyExA(registryRoot(getU32(block + lang::ROOT_KEY_INDEX)), key, 0, KEY_READ | registryView(), &opened) !=
        ERROR_SUCCESS)
        return;
    DWORD size = PATH_CAPACITY - 1;   // room for a terminator the value may lack
    if (RegQueryValueExA(opened, blockString(block, lang::REGISTRY_VALUE), nullptr, nullptr,
                         reinterpret_cast<BYTE*>(out), &size) == ERROR_SUCCESS && size < PATH_CAPACITY)
        out[size] = 0;
    else
        out[0] = 0;
    RegCloseKey(opened);
}

static char* lastBackslash(char* text) { return findLastChar(text, '\\'); }

// The stored text must name an existing folder, or a file in one.
static void keepExistingFolder(char* folder) {
    if (SetCurrentDirectoryA(folder)) return;
    char* cut = lastBackslash(folder);
    if (cut && findChar(cut + 1, '.')) {
        *cut = 0;
        if (SetCurrentDirectoryA(folder)) return;
    }
    folder[0] = 0;
}

bool rememberedIniFile(const char* file, char* out) {
    out[0] = 0;
    int place = file ? classifyIniPlace(file) : INI_OUTSIDE;
    if (place != INI_OWN_FILE && place != INI_BELOW_DESTINATION) return false;
    // A name cut to fit would be another file.
    // Twice: "#InstallDir#" may still be a default such as "#Program Files#\\P".
    if (expandPathVariables(out, file, PATH_CAPACITY) < PATH_CAPACITY &&
        expandPathVariables(out, out, PATH_CAPACITY) < PATH_CAPACITY)
        return true;
    out[0] = 0;
    return false;
}

void resolveDefaultDirectory(const uint8_t* block) {
    char* scratch = startupState().scratchPath;
    char* destination = startupState().destinationDir;
    scratch[0] = 0;
    bool parent = false;
    if (const char* folder = blockString(block, lang::DEFAULT_DIRECTORY)) {
        if (lstrcmpiA(folder, "#parent#") == 0) parent = true;
        else copyTruncated(destination, PATH_CAPACITY, folder);
    }
    readRegistryFolder(block, scratch);
    const char* iniSection = blockString(block, lang::INI_SECTION);
    const char* iniKey = blockString(block, lang::INI_KEY);
    char iniFile[PATH_CAPACITY];
    // "#InstallDir#" is the default folder here, the one being looked up.
    if (!scratch[0] && iniSection && iniKey && rememberedIniFile(blockString(block, lang::INI_FILE), iniFile)) {
        if (GetPrivateProfileStringA(iniSection, iniKey, destination, scratch, PATH_CAPACITY, iniFile) == 0)
            scratch[0] = 0;
    }
    if (scratch[0]) keepExistingFolder(scratch);
    if (scratch[0]) {
        if (parent) {
            if (char* cut = lastBackslash(scratch)) *cut = 0;
        }
        copyTruncated(destination, PATH_CAPACITY, scratch);
        if (destination[0]) canonicalisePath(destination);
    }
    expandPathVariables(destination, destination, PATH_CAPACITY);
}

// Appends text to a bounded path; false when it does not fit.
static bool appendPart(char* path, size_t& length, const char* text, size_t n) {
    if (length + n >= PATH_CAPACITY) return false;
    memcpy(path + length, text, n);
    length += n;
    path[length] = 0;
    return true;
}

void canonicalisePath(char* path) {
    char result[PATH_CAPACITY];
    size_t length = 0;
    result[0] = 0;
    const char* at = path;
    if (at[0] == '\\' && at[1] == '\\') {
        // A UNC path: the server and share are not files to look up.
        const char* share = findChar(at + 2, '\\');
        const char* end = share ? findChar(share + 1, '\\') : nullptr;
        if (!end) return;
        if (!appendPart(result, length, at, size_t(end - at))) return;
        at = end;
    } else if (at[0] && at[1] == ':') {
        appendPart(result, length, at, 2);
        at += 2;
    }
    bool rooted = *at == '\\';
    while (*at == '\\') ++at;
    if (!*at) return;   // a bare root has nothing to look up
    bool first = true;
    while (*at) {
        const char* end = findChar(at, '\\');
        size_t n = end ? size_t(end - at) : strlen(at);
        if (memchr(at, '*', n) || memchr(at, '?', n)) return;
        bool separator = !first || rooted;
        if (separator && !appendPart(result, length, "\\", 1)) return;
        size_t componentStart = length;
        if (!appendPart(result, length, at, n)) return;
        first = false;
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA(result, &found);
        if (search == INVALID_HANDLE_VALUE) return;
        FindClose(search);
        length = componentStart;
        result[length] = 0;
        size_t nameLength = boundedLength(found.cFileName, MAX_PATH);
        if (!appendPart(result, length, found.cFileName, nameLength)) return;
        at += n;
        while (*at == '\\') ++at;
    }
    copyTruncated(path, PATH_CAPACITY, result);
}
