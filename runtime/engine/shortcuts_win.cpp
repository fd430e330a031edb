// Desktop and program-group shortcuts through the shell's link object.
#include "runtime/engine/shortcuts_win.h"

#include <windows.h>
#include <shlobj.h>

#include "format/install_names.h"
#include "runtime/engine/destination_win.h"
#include "runtime/engine/journal_win.h"
#include "runtime/engine/finish_text.h"
#include "runtime/engine/item_list.h"
#include "runtime/base/path_logic.h"
#include "runtime/package/path_variables.h"
#include "runtime/base/file_ops_win.h"
#include "runtime/uninstall_log/log_writer_win.h"

namespace {

// Defined here rather than taken from libuuid, which the lean link leaves out.
const CLSID SHELL_LINK_CLASS = {0x00021401, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID SHELL_LINK_A = {0x000214EE, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID PERSIST_FILE = {0x0000010B, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// The icon file given relative to destinationDir, or empty.
void iconPathFor(const char* icon, char* out) {
    out[0] = 0;
    if (!icon[0] || !copyText(out, PATH_CAPACITY, startupState().destinationDir)) return;
    appendBackslash(out, PATH_CAPACITY);
    if (!appendText(out, PATH_CAPACITY, icon)) out[0] = 0;
}

// folder + "\" + name into linkPath; false when it does not fit.
bool joinLinkPath(char* linkPath, const char* folder, const char* name) {
    if (!copyText(linkPath, PATH_CAPACITY, folder)) return false;
    appendBackslash(linkPath, PATH_CAPACITY);
    return appendText(linkPath, PATH_CAPACITY, name);
}

void saveLink(IShellLinkA* link, char* linkPath, HRESULT* result) {
    IPersistFile* persist = nullptr;
    *result = link->QueryInterface(PERSIST_FILE, reinterpret_cast<void**>(&persist));
    if (FAILED(*result)) return;
    WCHAR wide[PATH_CAPACITY];
    if (!MultiByteToWideChar(CP_ACP, 0, linkPath, -1, wide, PATH_CAPACITY)) wide[0] = 0;
    *result = persist->Save(wide, TRUE);
    LPOLESTR saved = nullptr;
    if (SUCCEEDED(*result) && SUCCEEDED(persist->GetCurFile(&saved)) && saved) {
        char name[PATH_CAPACITY];
        if (WideCharToMultiByte(CP_ACP, 0, saved, -1, name, PATH_CAPACITY, nullptr, nullptr))
            adoptSavedExtension(linkPath, name);
        IMalloc* allocator = nullptr;
        if (CoGetMalloc(1, &allocator) == S_OK && allocator) {
            allocator->Free(saved);
            allocator->Release();
        }
    }
    persist->Release();
}

}  // namespace

bool shellFolder(int csidl, char* out) {
    out[0] = 0;
    LPITEMIDLIST list = nullptr;
    if (SHGetSpecialFolderLocation(nullptr, csidl, &list) != S_OK || !list) return false;
    bool found = SHGetPathFromIDListA(list, out) && out[0];
    CoTaskMemFree(list);
    if (!found) out[0] = 0;
    return found;
}

bool desktopFolder(const uint8_t* item, char* out) {
    bool common = startupState().isWindowsNT && (itemFlags(item) & ITEM_COMMON_DESKTOP);
    return shellFolder(common ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOPDIRECTORY, out);
}

HRESULT createShellLink(const char* target, char* linkPath, const char* arguments, const char* iconPath,
                        int iconIndex) {
    IShellLinkA* link = nullptr;
    HRESULT result = CoCreateInstance(SHELL_LINK_CLASS, nullptr, CLSCTX_INPROC_SERVER, SHELL_LINK_A,
                                      reinterpret_cast<void**>(&link));
    if (FAILED(result)) return result;
    link->SetPath(target);
    char folder[PATH_CAPACITY];
    const char* name = lastComponent(target);
    if (name != target && size_t(name - target) <= sizeof folder) {
        memcpy(folder, target, size_t(name - target) - 1);
        folder[name - target - 1] = 0;
        link->SetWorkingDirectory(folder);
    }
    if (arguments[0]) link->SetArguments(arguments);
    if (iconIndex != 0 || iconPath[0]) link->SetIconLocation(iconPath[0] ? iconPath : target, iconIndex);
    saveLink(link, linkPath, &result);
    link->Release();
    return result;
}

void makeDesktopShortcut(uint8_t* item) {
    // The name is rewritten in place below: the list is the engine's to mark.
    char* name = const_cast<char*>(itemString(item, ITEM_DESKTOP_SHORTCUT_NAME));
    if (!name[0] || !isPlainFileName(name, false)) return;
    char icon[PATH_CAPACITY], folder[PATH_CAPACITY], linkPath[PATH_CAPACITY];
    iconPathFor(itemString(item, ITEM_DESKTOP_SHORTCUT_ICON), icon);
    if (!desktopFolder(item, folder) || !joinLinkPath(linkPath, folder, name)) return;
    bool existed = GetFileAttributesA(linkPath) != INVALID_FILE_ATTRIBUTES;
    if (SUCCEEDED(createShellLink(startupState().workPath, linkPath, itemString(item, ITEM_DESKTOP_SHORTCUT_ARGUMENTS), icon, 0)) &&
        !existed)
        journalRecord(JOURNAL_CREATED, 0, linkPath);
    adoptSavedExtension(name, linkPath);
}

int makeShortcutInGroup(const char* target, const char* group, const char* name, const char* arguments,
                        const char* iconPath, int iconIndex, HANDLE log) {
    // A per-machine installation's group is every user's (NT's common Start menu).
    bool common = startupState().isWindowsNT && !packageState().perUser && !packageState().userStartMenu;
    int csidl = common ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS;
    bool special = true;
    if (lstrcmpiA(group, "#Start Menu#") == 0) csidl = common ? CSIDL_COMMON_STARTMENU : CSIDL_STARTMENU;
    else if (lstrcmpiA(group, "#Startup#") == 0) csidl = common ? CSIDL_COMMON_STARTUP : CSIDL_STARTUP;
    else special = false;
    // A group or name that would climb out of the Programs folder is damaged data.
    if ((!special && group[0] && !isContainedPath(group, false)) || !isPlainFileName(name, false)) return 0;
    char folder[PATH_CAPACITY], linkPath[PATH_CAPACITY];
    if (!shellFolder(csidl, folder)) return 0;
    if (!special && group[0]) {
        appendBackslash(folder, PATH_CAPACITY);
        if (!appendText(folder, PATH_CAPACITY, group)) return 0;
    }
    stripBackslash(folder);
    if (!SetCurrentDirectoryA(folder)) {
        appendBackslash(folder, PATH_CAPACITY);
        createFolderChain(folder);
        stripBackslash(folder);
        if (!SetCurrentDirectoryA(folder)) return 0;
    }
    if (!joinLinkPath(linkPath, folder, name)) return 0;
    createShellLink(target, linkPath, arguments, iconPath, iconIndex);
    if (log == INVALID_HANDLE_VALUE) return 0;
    writeShortcutRecord(log, uint8_t(groupDepth(group, special)), folder, lastComponent(linkPath));
    return 1;
}

void makeGroupShortcuts(HANDLE log) {
    uint32_t count = 0, sectionAt = 0;
    bool started = false;
    const uint8_t* end = itemListEnd();
    const uint8_t* entry = firstItem();
    for (uint32_t i = 0; i < packageState().currentItemCount && entry && entry < end; ++i, entry = nextItem(entry, end)) {
        const char* name = itemString(entry, ITEM_GROUP_SHORTCUT_NAME);
        if (!name[0]) continue;
        char icon[PATH_CAPACITY];
        iconPathFor(itemString(entry, ITEM_GROUP_SHORTCUT_ICON), icon);
        resolveDestination(entry);
        if (!startupState().workPath[0]) continue;
        if (log != INVALID_HANDLE_VALUE && !started) {
            sectionAt = filePosition(log);
            uint8_t head[12] = {};
            putU16(head, LOG_SHORTCUTS);
            writeExact(log, head, sizeof head);
            started = true;
        }
        GroupCursor groups = {itemString(entry, ITEM_GROUP_LIST), false};
        char group[PATH_CAPACITY];
        while (nextGroup(groups, group, sizeof group))
            count += makeShortcutInGroup(startupState().workPath, group, name, itemString(entry, ITEM_GROUP_SHORTCUT_ARGUMENTS),
                                         icon, getU16(entry + item::ICON_INDEX), log);
    }
    if (started) patchSectionHeader(log, sectionAt, LOG_SHORTCUTS, filePosition(log) - sectionAt - 8, count);
}
