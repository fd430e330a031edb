// The end of the install loop: the uninstall log and the program-group
// shortcuts, the uninstall entry, the remembered installation folder,
// self-registration, and the end-of-installation launch group.
#include "runtime/engine/finalisation_win.h"
#include "runtime/package/language.h"

#include <windows.h>
#include <string.h>

#include "format/byte_order.h"
#include "format/language_block.h"
#include "format/log_layout.h"
#include "format/records.h"
#include "runtime/base/buffers.h"
#include "runtime/engine/destination_win.h"
#include "runtime/engine/install_item_win.h"
#include "runtime/engine/journal_win.h"
#include "runtime/engine/launcher_win.h"
#include "runtime/engine/shortcuts_win.h"
#include "runtime/engine/finish_text.h"
#include "runtime/engine/item_list.h"
#include "runtime/base/path_logic.h"
#include "runtime/package/path_variables.h"
#include "runtime/base/file_ops_win.h"
#include "runtime/base/registry_root_win.h"
#include "runtime/package/volume_reader_win.h"
#include "runtime/engine/run_once_win.h"
#include "runtime/uninstall_log/log_writer_win.h"
#include "runtime/engine/own_state.h"

namespace {

// Completes an installation once the item loop has ended: it records what was installed, makes the
// group shortcuts, stores the folder, registers files and starts the last launch group. Control
// enters through finaliseInstallation, and the later steps run only when installResult is 0. The
// steps share the writable buffers of startupState(): resolveDestination fills workPath for one
// item at a time, and destinationDir needs its trailing backslash while records are written.
// Statuses left in the item list by the install loop decide what is logged, measured and
// registered.
constexpr const char UNINSTALL_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr size_t KEY_CAPACITY = 520;

// Without a language block the result is 0, so each option test in the callers fails and the
// optional step is skipped.
uint8_t languageOptions() { return packageState().currentLanguageBlock ? packageState().currentLanguageBlock[lang::OPTIONS] : 0; }

// A string of the current language block, nullptr when absent or empty.
const char* languageString(size_t field) {
    // Empty strings are reported as nullptr too, so callers need a single pointer test before
    // using a name, key or section.
    if (!packageState().currentLanguageBlock) return nullptr;
    const char* text = blockString(packageState().currentLanguageBlock, field);
    return text && text[0] ? text : nullptr;
}

// The flag decides whether the terminating zero counts as part of the stored data: "abc" is
// written as 3 bytes without it and as 4 with it.
void setText(HKEY key, const char* name, const char* text, bool withTerminator) {
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                   DWORD(strlen(text) + (withTerminator ? 1 : 0)));
}

// KB of the files the product keeps on disk: those installed now and those
// it kept, not folders, nor files that stay beside the package.
DWORD estimatedSizeKb() {
    DWORD kb = 0;
    const uint8_t* end = itemListEnd();
    const uint8_t* entry = firstItem();
    for (uint32_t i = 0; i < packageState().currentItemCount && entry && entry < end; ++i, entry = nextItem(entry, end)) {
        uint32_t flags = itemFlags(entry);
        // Not-copied items are skipped unless they are also marked as kept, because a kept file
        // still occupies the disk as part of the product.
        if ((flags & ITEM_FOLDER) || (flags & (ITEM_NOT_COPIED | ITEM_KEPT_EXISTING)) == ITEM_NOT_COPIED) continue;
        // In 64 bits: a file of 4 GiB - 1 is 4194304 KB, not 0.
        kb += DWORD((uint64_t(itemFileSize(entry)) + 1023) >> 10);
    }
    // Each file was rounded up on its own, so a 1-byte file adds 1 KB, a 1025-byte file 2 KB and
    // an empty file nothing.
    return kb;
}

// The software entry's further values, as the package names them.
void addSoftwareValues(HKEY key, const char* command) {
    const uint8_t* record = packageState().softwareEntryData;
    if (!record) return;
    // The record starts its entries at software::ENTRIES, each ENTRY_SIZE bytes long; the kind of
    // an entry decides whether its DATA field is read as a string or as a number.
    uint32_t count = getU32(record + software::COUNT);
    for (uint32_t i = 0; i < count; ++i) {
        size_t at = software::ENTRIES + software::ENTRY_SIZE * i;
        const char* name = blockString(record, at + software::NAME);
        const char* text = blockString(record, at + software::DATA);
        DWORD number = getU32(record + at + software::DATA);
        char value[KEY_CAPACITY];
        switch (getU32(record + at + software::KIND)) {
        case SOFTWARE_TEXT: copyTruncated(value, sizeof value, text); break;
        case SOFTWARE_PATH: expandPathVariables(value, text, PATH_CAPACITY); break;
        case SOFTWARE_COMMAND:
            // The text is appended to the uninstall command, for instance as further switches. If
            // the two do not fit together, only this value is left out and the loop goes on.
            if (!copyText(value, sizeof value, command) || !appendText(value, sizeof value, text)) continue;
            break;
        // The computed size replaces the number from the package, then falls through to be written
        // as a DWORD like the plain numeric kinds.
        case SOFTWARE_SIZE: number = estimatedSizeKb(); [[fallthrough]];
        default:
            RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
            continue;
        }
        setText(key, name, value, false);
    }
}

// DisplayName and UninstallString under the product's uninstall key.
void addUninstallEntry() {
    const char* product = languageString(lang::PRODUCT_NAME);
    // Both are needed: the product name forms the key's last part, and the package must have asked
    // for an entry.
    if (!product || !(languageOptions() & OPTION_UNINSTALL_ENTRY)) return;
    char keyName[KEY_CAPACITY];
    char command[KEY_CAPACITY];
    command[0] = 0;
    // The key name and command are completed before the key is created, so a text that does not
    // fit leaves no half-filled entry in the registry.
    if (!copyText(keyName, sizeof keyName, UNINSTALL_KEY) || !appendText(keyName, sizeof keyName, product) ||
        !appendCommandPath(command, sizeof command, startupState().uninstallerPath))
        return;
    HKEY key;
    if (!createKey(machineOrUserRoot(), keyName, &key)) return;
    setText(key, "DisplayName", product, false);
    setText(key, "UninstallString", command, false);
    // The same command is handed on because SOFTWARE_COMMAND values are built from it.
    addSoftwareValues(key, command);
    RegCloseKey(key);
}

// ---- The uninstall log's sections of this installation
uint8_t logAttributes(const uint8_t* item) {
    uint32_t flags = itemFlags(item);
    uint32_t kind = itemKind(item);
    uint8_t attributes = 0;
    // The shared flag is ignored for items in the installation folder itself; elsewhere it is
    // passed on to the log.
    if (kind != DEST_INSTALL_PATH && (flags & ITEM_SHARED)) attributes |= LOG_ATTR_SHARED;
    if (flags & ITEM_MEASURE_EXISTING) attributes |= LOG_ATTR_MEASURE_EXISTING;
    if (kind == DEST_FONTS) attributes |= LOG_ATTR_FONT;
    if (flags & ITEM_SELF_REGISTER) attributes |= LOG_ATTR_SELF_REGISTER;
    return attributes;
}

// Deferred files count as installed, since their replacement is already arranged for the restart.
// A font marked as already present is excluded even when its status says it was copied, so it gets
// no file record.
bool installedHere(const uint8_t* item) {
    uint16_t status = itemStatus(item);
    bool copied = status == STATUS_UPDATED || status == STATUS_INSTALLED || status == STATUS_DEFERRED;
    return copied && !(itemFlags(item) & ITEM_FONT_PRESENT);
}

// workPath = the item's desktop shortcut as the shell saved it; false for none.
bool desktopShortcutPath(const uint8_t* item) {
    // An empty name means the item has no desktop shortcut. On success workPath no longer holds
    // the item's own destination, so a caller must be done with that first.
    const char* name = itemString(item, ITEM_DESKTOP_SHORTCUT_NAME);
    if (!name[0] || !desktopFolder(item, startupState().workPath)) return false;
    appendBackslash(startupState().workPath, WORK_PATH_CAPACITY);
    return appendText(startupState().workPath, WORK_PATH_CAPACITY, name);
}

// Opens uninstallerPath and writes the installed-files section: the
// invalid handle when it cannot be opened.
HANDLE writeInstalledFilesSection() {
    // Remembers where the section begins; endInstalledFiles gets it back with the record count,
    // which is known only after the loop.
    uint32_t start;
    HANDLE file = beginInstalledFiles(startupState().uninstallerPath, &start);
    if (file == INVALID_HANDLE_VALUE) return file;
    // Done once before the loop because every record is written relative to this folder text.
    appendBackslash(startupState().destinationDir, PATH_CAPACITY);
    uint32_t count = 0;
    const uint8_t* end = itemListEnd();
    const uint8_t* entry = firstItem();
    for (uint32_t i = 0; i < packageState().currentItemCount && entry && entry < end; ++i, entry = nextItem(entry, end)) {
        resolveDestination(entry);
        // An empty workPath marks a destination that could not be resolved, so there is nothing to
        // record for the item.
        if (!startupState().workPath[0]) continue;
        if (itemFlags(entry) & ITEM_FOLDER) {
            writeFileRecord(file, startupState().workPath, startupState().destinationDir, 0);
            ++count;
        } else if (installedHere(entry)) {
            writeFileRecord(file, startupState().workPath, startupState().destinationDir, logAttributes(entry));
            ++count;
        }
        // Must come after the item's own record, because it overwrites workPath with the
        // shortcut's path.
        if (desktopShortcutPath(entry)) {
            writeFileRecord(file, startupState().workPath, startupState().destinationDir, 0);
            ++count;
        }
    }
    endInstalledFiles(file, start, count);
    return file;
}

// The current language's registry list, the end header, and the file closed.
void writeLogEndSection(HANDLE file) {
    int language = packageState().currentLanguage;
    const uint8_t* list = nullptr;
    uint32_t size = 0;
    // A language number outside the table leaves the list null with size 0, so no registry data is
    // taken from beyond the arrays.
    if (language >= 0 && language < MAX_LANGUAGES) {
        list = packageState().registryLists[language];
        size = packageState().registryListSizes[language];
    }
    writeBytes(file, list, size);
    writeMadeFolders(file);
    writeLogEnd(file, nullptr, 0, startupState().uninstallerPath);
}

void writeLogAndShortcuts() {
    // With no uninstaller path there is no log and no uninstall entry, but the group shortcuts are
    // still made; the invalid handle tells that step not to log them.
    if (!startupState().uninstallerPath[0]) {
        makeGroupShortcuts(INVALID_HANDLE_VALUE);
        return;
    }
    // The order fixes the log's layout: installed files, then the group shortcuts, then the end
    // section, which also closes the file.
    HANDLE log = writeInstalledFilesSection();
    makeGroupShortcuts(log);
    addUninstallEntry();
    writeLogEndSection(log);
}

// Where the next installation looks for its default folder.
void rememberInstallationFolder() {
    // The folder is stored without its trailing backslash; the last line of this function puts it
    // back for the destinations resolved afterwards.
    stripBackslash(startupState().destinationDir);
    uint8_t options = languageOptions();
    const char* key = languageString(lang::REGISTRY_KEY);
    if ((options & OPTION_STORE_REGISTRY) && key) {
        HKEY opened;
        // Reading the block directly is possible here because a non-null key proves that a
        // language block exists.
        uint32_t root = getU32(packageState().currentLanguageBlock + lang::ROOT_KEY_INDEX);
        if (createKey(registryRoot(root), key, &opened)) {
            // If the package names no value, the null name makes the call set the key's default
            // value.
            setText(opened, languageString(lang::REGISTRY_VALUE), startupState().destinationDir, true);
            RegCloseKey(opened);
        }
    }
    const char* section = languageString(lang::INI_SECTION);
    const char* entry = languageString(lang::INI_KEY);
    char file[PATH_CAPACITY];
    if ((options & OPTION_STORE_INI) && section && entry && rememberedIniFile(languageString(lang::INI_FILE), file)) {
        WritePrivateProfileStringA(section, entry, startupState().destinationDir, file);
        // With section, key and text all null, this call writes no entry but flushes the cached
        // contents of the file.
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, file);
    }
    appendBackslash(startupState().destinationDir, PATH_CAPACITY);
}

// Compares the last four characters without regard to case, so extension must be four long, dot
// included. "a.REG" matches ".reg", while a path that is only ".reg" does not, as n must exceed 4.
bool endsWith(const char* path, const char* extension) {
    size_t n = strlen(path);
    return n > 4 && lstrcmpiA(path + n - 4, extension) == 0;
}

// regedit or regtlib with the quoted path, started without waiting.
void startRegistrationTool(const char* tool) {
    // The path is quoted in every case, giving for example regedit -s "C:\App\a.reg". The tool
    // starts only if the whole command fits, so it never gets a shortened path.
    char command[KEY_CAPACITY];
    if (copyText(command, sizeof command, tool) && appendText(command, sizeof command, " \"") &&
        appendText(command, sizeof command, startupState().workPath) && appendText(command, sizeof command, "\""))
        WinExec(command, SW_SHOWNORMAL);
}

// The extension picks the method: .reg and .tlb files go to a tool, anything else is treated as a
// library and handled by its status.
void registerSelfRegisteringFiles() {
    const uint8_t* end = itemListEnd();
    const uint8_t* entry = firstItem();
    for (uint32_t i = 0; i < packageState().currentItemCount && entry && entry < end; ++i, entry = nextItem(entry, end)) {
        if (!(itemFlags(entry) & ITEM_SELF_REGISTER)) continue;
        resolveDestination(entry);
        if (!startupState().workPath[0]) continue;
        if (endsWith(startupState().workPath, ".reg")) {
            startRegistrationTool("regedit -s");
        } else if (endsWith(startupState().workPath, ".tlb")) {
            startRegistrationTool("regtlib -q");
        } else {
            uint16_t status = itemStatus(entry);
            // A deferred library is not in place until the restart, so its registration is queued
            // for then. Libraries with other statuses, such as kept ones, are not registered here.
            if (status == STATUS_DEFERRED) registerAtNextStart(startupState().workPath);
            else if (status == STATUS_UPDATED || status == STATUS_INSTALLED) callRegistrationEntry(1);
        }
    }
}

}  // namespace

void registerAtNextStart(const char* path) {
    char shortPath[PATH_CAPACITY];
    DWORD n = GetShortPathNameA(path, shortPath, sizeof shortPath);
    // The call returns 0 on failure and the needed size when the buffer is too small; both cases
    // fall back to the path as given.
    if (n == 0 || n >= sizeof shortPath) {
        if (!copyText(shortPath, sizeof shortPath, path)) return;
    }
    // The 16 extra bytes cover "regsvr32 /s " (12) and two quotes (2), with the path's own
    // terminator already inside PATH_CAPACITY.
    char command[PATH_CAPACITY + 16];
    if (buildRegisterCommand(command, sizeof command, shortPath)) addRunOnceCommand(command);
}

void finaliseInstallation() {
    // The run ends here: the wizard moves on to its finish page when the loop reports it.
    closeVolume();
    // A failed or cancelled run stops here with only the package closed, so nothing is logged,
    // remembered or launched.
    if (ownOutcome().installResult == 0) {
        writeLogAndShortcuts();
        // A preview must not change the remembered folder or register files.
        if (!packageState().previewMode) {
            rememberInstallationFolder();
            registerSelfRegisteringFiles();
        }
        // Launched last, after the log is closed and the registration steps have been gone
        // through.
        runLaunchGroup(RUN_AT_END, LAUNCH_ALL, LAUNCH_INSTALLING);
    }
}
