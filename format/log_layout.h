// Byte layout of the uninstall log that the installer appends to the installed
// uninstaller: record headers, counted strings, file and shortcut records, and
// how an installed path splits into the folder and name the log stores.
#pragma once
#include <stddef.h>
#include <stdint.h>

constexpr size_t LOG_HEADER_SIZE = 8;
// A file record at most: two counted strings of a work path and the attributes.
constexpr size_t LOG_RECORD_CAPACITY = 2 * (2 + 520) + 1;

// Log file attributes.
enum LogAttribute : uint8_t {
    LOG_ATTR_SHARED = 0x1, LOG_ATTR_FONT = 0x2, LOG_ATTR_SELF_REGISTER = 0x4, LOG_ATTR_MEASURE_EXISTING = 0x8,
};

// u16 type, u16 flags, u32 length, little-endian.
void encodeLogHeader(uint8_t* out, uint16_t type, uint16_t flags, uint32_t length);

// u16 length n, then the n characters without terminator. Returns the bytes
// written, 0 when they do not fit capacity (or the text is 64 KB or longer).
size_t encodeCountedString(uint8_t* out, size_t capacity, const char* text, size_t length);

// The folder the log stores for path: "." for a file directly in
// destinationDir (which ends with a backslash), ".\sub" below it, the absolute
// folder without its final backslash otherwise; the start of destinationDir is
// compared without regard to (ASCII) case. *name is the text after path's last
// backslash. False when the folder does not fit capacity.
bool splitLogPath(const char* path, const char* destinationDir, char* folder, size_t capacity, const char** name);

// A file record for path into out; its size, 0 when it does not fit.
size_t encodeFileRecord(uint8_t* out, size_t capacity, const char* path, const char* destinationDir,
                        uint8_t attributes);
// A shortcut record: depth, folder, name; its size, 0 when it does not fit.
size_t encodeShortcutRecord(uint8_t* out, size_t capacity, uint8_t depth, const char* folder, const char* name);
