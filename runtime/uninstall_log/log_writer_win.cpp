// The file writes of the uninstall log: records appended to the installed
// uninstaller, section headers patched in place, the end header. What goes
// into the sections is the engine's business.
#include "runtime/uninstall_log/log_writer_win.h"

#include <string.h>

#include "format/byte_order.h"
#include "format/records.h"
#include "runtime/base/buffers.h"
#include "runtime/base/file_ops_win.h"
#include "format/log_layout.h"
#include "format/uninstall_log.h"
#include "runtime/state/installer_state_win.h"

void writeBytes(HANDLE file, const void* bytes, size_t n) {
    if (file != INVALID_HANDLE_VALUE && n) writeExact(file, bytes, uint32_t(n));
}

void writeCountedString(HANDLE file, const char* text) {
    uint8_t length[2];
    size_t n = strlen(text);
    putU16(length, uint16_t(n > 0xFFFF ? 0xFFFF : n));
    writeBytes(file, length, 2);
    writeBytes(file, text, n > 0xFFFF ? 0xFFFF : n);
}

void writeFileRecord(HANDLE file, const char* path, const char* destinationDir, uint8_t attributes) {
    uint8_t record[LOG_RECORD_CAPACITY];
    size_t n = encodeFileRecord(record, sizeof record, path, destinationDir, attributes);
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

HANDLE openLogForAppend(const char* uninstallerPath, uint32_t* start) {
    HANDLE file = openFile(uninstallerPath, FILE_READ_WRITE);
    if (file != INVALID_HANDLE_VALUE) *start = seekFromEnd(file, 0);
    return file;
}

HANDLE beginInstalledFiles(const char* uninstallerPath, uint32_t* start) {
    *start = 0;
    HANDLE file = openLogForAppend(uninstallerPath, start);
    if (file != INVALID_HANDLE_VALUE) writeU32(file, 0);
    return file;
}

void endInstalledFiles(HANDLE file, uint32_t start, uint32_t count) {
    uint32_t length = filePosition(file) - start;
    // The header takes the place of the last 8 bytes of the uninstaller's
    // data: the end header the package (or an earlier installation) put there.
    if (start != INVALID_SET_FILE_POINTER && start >= LOG_HEADER_SIZE)
        patchSectionHeader(file, start - LOG_HEADER_SIZE, LOG_INSTALLED_FILES, length, count);
}

// Where the installations' sections start in a chain that walks from `at`
// to a complete end header at the file's end; 0 for any other chain.
static uint32_t firstInstallation(const uint8_t* bytes, uint32_t size, uint32_t at) {
    uint32_t from = 0;
    int installations = 0;
    while (size - at >= LOG_HEADER_SIZE) {
        uint16_t type = getU16(bytes + at);
        uint32_t length = getU32(bytes + at + 4);
        if (type == END_RECORD)
            return at + LOG_HEADER_SIZE == size && (bytes[at + 2] & END_FLAG_LOG_COMPLETE) &&
                           installations < MAX_LOG_INSTALLATIONS ? from : 0;
        if (type < LOG_UNINSTALLER_TEXTS || type > LOG_CREATED_FOLDERS || length > size - at - LOG_HEADER_SIZE) return 0;
        if (type == LOG_INSTALLED_FILES && !installations++) from = at;
        at += LOG_HEADER_SIZE + length;
    }
    return 0;
}

void carryEarlierLog(HANDLE file, const char* path) {
    HANDLE old = openFile(path, FILE_READ);
    if (old == INVALID_HANDLE_VALUE) return;
    uint32_t size = fileLength(old), from = 0;
    uint8_t* bytes = nullptr;
    // No 4 GB buffer is ever allocated: an unreadable length fails here.
    if (allocateBuffer(size, &bytes) && readExact(old, bytes, size) == 0) {
        // The chain starts with the texts record (type and flags 0); the
        // uninstaller checks every record of it before it removes anything.
        for (uint32_t at = 0; !from && size - at >= 16; ++at)
            if (getU32(bytes + at) == LOG_UNINSTALLER_TEXTS) from = firstInstallation(bytes, size, at);
        if (from && seekFromEnd(file, -8) != INVALID_SET_FILE_POINTER) writeBytes(file, bytes + from, size - from);
    }
    releaseBuffer(&bytes);
    closeFile(old);
}

void writeU32(HANDLE file, uint32_t value) {
    uint8_t field[4];
    putU32(field, value);
    writeBytes(file, field, 4);
}

// The offset of a signed uninstaller's certificate-table entry, and the
// table's file offset in *table; 0 for an unsigned one.
static uint32_t certificateEntry(HANDLE file, uint32_t* table) {
    uint8_t head[1024];
    uint32_t end = filePosition(file);
    seekTo(file, 0);
    uint32_t got = readUpTo(file, head, sizeof head);
    seekTo(file, end);
    uint32_t entry = uint32_t(certificateEntryOffset(head, got));
    *table = entry ? getU32(head + entry) : 0;
    return *table && getU32(head + entry + 4) && *table < end ? entry : 0;
}

void writeLogEnd(HANDLE file, const uint8_t* registryList, uint32_t registryListSize, const char* uninstallerPath) {
    if (file == INVALID_HANDLE_VALUE) return;
    if (registryList) writeBytes(file, registryList, registryListSize);
    uint8_t head[2 * LOG_HEADER_SIZE] = {};
    encodeLogHeader(head, LOG_INSTALLED_AT, packageState().wideView ? LOG_FLAG_VIEW_64 : 0,
                    uint32_t(strlen(uninstallerPath) + 4));
    putU16(head + LOG_HEADER_SIZE, 1);
    writeBytes(file, head, LOG_HEADER_SIZE + 2);
    writeCountedString(file, uninstallerPath);
    // A signed uninstaller stays signed: its certificate table, which the
    // signature does not cover, is extended over the log, and must stay a
    // multiple of 8 bytes long.
    uint32_t table = 0;
    uint32_t entry = certificateEntry(file, &table);
    uint32_t odd = (filePosition(file) - table) & 7;
    memset(head, 0, sizeof head);
    if (entry && odd) {
        encodeLogHeader(head, LOG_PADDING, 0, 8 - odd);
        writeBytes(file, head, LOG_HEADER_SIZE + 8 - odd);
        memset(head, 0, sizeof head);
    }
    encodeLogHeader(head, END_RECORD, END_FLAG_LOG_COMPLETE, 0);
    writeBytes(file, head, LOG_HEADER_SIZE);
    if (entry) {
        uint8_t length[4];
        putU32(length, filePosition(file) - table);
        seekTo(file, entry + 4);
        writeBytes(file, length, 4);
        seekTo(file, table);
        writeBytes(file, length, 4);
    }
    closeFile(file);
}
