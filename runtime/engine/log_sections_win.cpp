// What this installation puts into the uninstall log: its installed files and
// folders, desktop shortcuts, and the current language's registry list.
#include "runtime/engine/log_sections_win.h"

#include "format/log_layout.h"
#include "format/records.h"
#include "runtime/base/file_ops_win.h"
#include "runtime/base/path_logic.h"
#include "runtime/engine/destination_win.h"
#include "runtime/engine/shortcuts_win.h"
#include "runtime/engine/item_list.h"
#include "runtime/package/path_variables.h"
#include "runtime/uninstall_log/log_writer_win.h"

namespace {

// Turns the handled item list into records of the uninstall log. The installed-files section is
// written with its count still open and its header is patched once the walk is over; the open file
// then passes to writeLogEndSection, which must come last because it closes the log. workPath is
// shared scratch space: resolveDestination fills it and desktopShortcutPath overwrites it, so an
// item's own record is written before its shortcut is looked up.
uint8_t logAttributes(const uint8_t* item) {
    uint32_t flags = itemFlags(item);
    uint32_t kind = itemKind(item);
    uint8_t attributes = 0;
    // An item of kind DEST_INSTALL_PATH is not logged as shared, even with ITEM_SHARED set.
    if (kind != DEST_INSTALL_PATH && (flags & ITEM_SHARED)) attributes |= LOG_ATTR_SHARED;
    if (flags & ITEM_MEASURE_EXISTING) attributes |= LOG_ATTR_MEASURE_EXISTING;
    if (kind == DEST_FONTS) attributes |= LOG_ATTR_FONT;
    if (flags & ITEM_SELF_REGISTER) attributes |= LOG_ATTR_SELF_REGISTER;
    return attributes;
}

bool installedHere(const uint8_t* item) {
    uint16_t status = itemStatus(item);
    // A deferred file counts as installed, since it takes its place at the restart.
    bool copied = status == STATUS_UPDATED || status == STATUS_INSTALLED || status == STATUS_DEFERRED;
    return copied && !(itemFlags(item) & ITEM_FONT_PRESENT);
}

// workPath = the item's desktop shortcut as the shell saved it; false for none.
bool desktopShortcutPath(const uint8_t* item) {
    const char* name = itemString(item, ITEM_DESKTOP_SHORTCUT_NAME);
    if (!name[0] || !desktopFolder(item, startupState().workPath)) return false;
    appendBackslash(startupState().workPath, WORK_PATH_CAPACITY);
    return appendText(startupState().workPath, WORK_PATH_CAPACITY, name);
}

}  // namespace

HANDLE writeInstalledFilesSection() {
    uint32_t start = 0;
    HANDLE file = openLogForAppend(startupState().uninstallerPath, &start);
    if (file == INVALID_HANDLE_VALUE) return file;
    appendBackslash(startupState().destinationDir, PATH_CAPACITY);
    // Holds the place of the count, which is known only after the walk.
    writeU32(file, 0);
    uint32_t count = 0;
    const uint8_t* end = itemListEnd();
    const uint8_t* entry = firstItem();
    for (uint32_t i = 0; i < packageState().currentItemCount && entry && entry < end; ++i, entry = nextItem(entry, end)) {
        resolveDestination(entry);
        if (!startupState().workPath[0]) continue;
        if (itemFlags(entry) & ITEM_FOLDER) {
            writeFileRecord(file, startupState().workPath, startupState().destinationDir, 0);
            ++count;
        } else if (installedHere(entry)) {
            writeFileRecord(file, startupState().workPath, startupState().destinationDir, logAttributes(entry));
            ++count;
        }
        // The shortcut gets a record of its own, even when the item's file stayed, so one item can
        // add two to the count.
        if (desktopShortcutPath(entry)) {
            writeFileRecord(file, startupState().workPath, startupState().destinationDir, 0);
            ++count;
        }
    }
    // The length includes the four count bytes but not the header: with start at 5000 and 300
    // bytes of records, it is 304, and the header goes to 4992.
    uint32_t length = filePosition(file) - start;
    // The header takes the place of the last 8 bytes of the uninstaller's
    // data: the end header the package (or an earlier installation) put there.
    if (start != INVALID_SET_FILE_POINTER && start >= LOG_HEADER_SIZE)
        patchSectionHeader(file, start - LOG_HEADER_SIZE, LOG_INSTALLED_FILES, length, count);
    return file;
}

void writeLogEndSection(HANDLE file) {
    int language = packageState().currentLanguage;
    const uint8_t* list = nullptr;
    uint32_t size = 0;
    // A language outside the table still ends the log, with a null list of size 0.
    if (language >= 0 && language < MAX_LANGUAGES) {
        list = packageState().registryLists[language];
        size = packageState().registryListSizes[language];
    }
    writeLogEnd(file, list, size, startupState().uninstallerPath);
}
