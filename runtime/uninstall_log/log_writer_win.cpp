// Appends this installation's sections to the uninstaller's file: installed
// files and folders, desktop shortcuts, the registry list and the end header.
#include "runtime/uninstall_log/log_writer_win.h"

#include <string.h>

#include "format/byte_order.h"
#include "format/records.h"
#include "runtime/engine/engine.h"
#include "runtime/engine/item_list.h"
#include "runtime/engine/path_logic.h"
#include "runtime/engine/path_variables.h"
#include "runtime/package/file_ops_win.h"
#include "runtime/uninstall_log/log_layout.h"

namespace {

void writeBytes(HANDLE file, const void* bytes, size_t n) {
    if (file != INVALID_HANDLE_VALUE && n) writeExact(file, bytes, uint32_t(n));
}

void writeU32(HANDLE file, uint32_t value) {
    uint8_t field[4];
    putU32(field, value);
    writeBytes(file, field, 4);
}

uint8_t logAttributes(const uint8_t* item) {
    uint32_t flags = itemFlags(item);
    uint32_t kind = itemKind(item);
    uint8_t attributes = 0;
    if (kind != DEST_INSTALL_PATH && (flags & ITEM_SHARED)) attributes |= LOG_ATTR_SHARED;
    if (flags & ITEM_MEASURE_EXISTING) attributes |= LOG_ATTR_MEASURE_EXISTING;
    if (kind == DEST_FONTS) attributes |= LOG_ATTR_FONT;
    if (flags & ITEM_SELF_REGISTER) attributes |= LOG_ATTR_SELF_REGISTER;
    return attributes;
}

bool installedHere(const uint8_t* item) {
    uint16_t status = itemStatus(item);
    bool copied = status == STATUS_UPDATED || status == STATUS_INSTALLED || status == STATUS_DEFERRED;
    return copied && !(itemFlags(item) & ITEM_FONT_PRESENT);
}

// workPath = the item's desktop shortcut as the shell saved it; false for none.
bool desktopShortcutPath(const uint8_t* item) {
    const char* name = itemString(item, ITEM_DESKTOP_SHORTCUT_NAME);
    if (!name[0] || !desktopFolder(item, state.workPath)) return false;
    appendBackslash(state.workPath, WORK_PATH_CAPACITY);
    return appendText(state.workPath, WORK_PATH_CAPACITY, name);
}

}  // namespace

void writeCountedString(HANDLE file, const char* text) {
    uint8_t length[2];
    size_t n = strlen(text);
    putU16(length, uint16_t(n > 0xFFFF ? 0xFFFF : n));
    writeBytes(file, length, 2);
    writeBytes(file, text, n > 0xFFFF ? 0xFFFF : n);
}

void writeFileRecord(HANDLE file, uint8_t attributes) {
    uint8_t record[LOG_RECORD_CAPACITY];
    size_t n = encodeFileRecord(record, sizeof record, state.workPath, state.destinationDir, attributes);
    writeBytes(file, record, n);
}

void writeShortcutRecord(HANDLE file, uint8_t depth, const char* folder, const char* name) {
    uint8_t record[LOG_RECORD_CAPACITY];
    size_t n = encodeShortcutRecord(record, sizeof record, depth, folder, name);
    writeBytes(file, record, n);
}

void patchSectionHeader(HANDLE file, uint32_t at, uint16_t type, uint32_t length, uint32_t count) {
    if (file == INVALID_HANDLE_VALUE) return;
    uint32_t end = filePosition(file);
    uint8_t head[LOG_HEADER_SIZE + 4];
    encodeLogHeader(head, type, 0, length);
    putU32(head + LOG_HEADER_SIZE, count);
    if (seekTo(file, at) != INVALID_SET_FILE_POINTER) writeBytes(file, head, sizeof head);
    seekTo(file, end);
}

HANDLE writeInstalledFilesSection() {
    HANDLE file = openFile(state.uninstallerPath, FILE_READ_WRITE);
    if (file == INVALID_HANDLE_VALUE) return file;
    uint32_t start = seekFromEnd(file, 0);
    appendBackslash(state.destinationDir, PATH_CAPACITY);
    writeU32(file, 0);
    uint32_t count = 0;
    const uint8_t* end = itemListEnd();
    const uint8_t* entry = firstItem();
    for (uint32_t i = 0; i < state.currentItemCount && entry && entry < end; ++i, entry = nextItem(entry, end)) {
        resolveDestination(entry);
        if (!state.workPath[0]) continue;
        if (itemFlags(entry) & ITEM_FOLDER) {
            writeFileRecord(file, 0);
            ++count;
        } else if (installedHere(entry)) {
            writeFileRecord(file, logAttributes(entry));
            ++count;
        }
        if (desktopShortcutPath(entry)) {
            writeFileRecord(file, 0);
            ++count;
        }
    }
    uint32_t length = filePosition(file) - start;
    // The header takes the place of the last 8 bytes of the uninstaller's
    // data: the end header the package (or an earlier installation) put there.
    if (start != INVALID_SET_FILE_POINTER && start >= LOG_HEADER_SIZE)
        patchSectionHeader(file, start - LOG_HEADER_SIZE, LOG_INSTALLED_FILES, length, count);
    return file;
}

void writeLogEnd(HANDLE file) {
    if (file == INVALID_HANDLE_VALUE) return;
    int language = state.currentLanguage;
    if (language >= 0 && language < MAX_LANGUAGES && state.registryLists[language])
        writeBytes(file, state.registryLists[language], state.registryListSizes[language]);
    uint8_t head[LOG_HEADER_SIZE];
    encodeLogHeader(head, END_RECORD, END_FLAG_LOG_COMPLETE, 0);
    writeBytes(file, head, sizeof head);
    closeFile(file);
}
