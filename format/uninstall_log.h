// The record chain behind the uninstaller's executable: its texts and place
// (written by the packaging tool), then one set of log sections per installation
// (written by the installer). docs/uninstall-log.md describes every record.
// Reading checks the whole chain before the uninstaller removes anything.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "format/byte_order.h"
#include "format/records.h"

// The uninstaller's place below the installation folder (data stream, after 0x1234).
constexpr uint16_t LOG_UNINSTALLER_PLACE = 0x1238;

constexpr int LOG_TEXT_COUNT = 15;
enum LogTextIndex {
    LOG_TEXT_CAPTION = 0,
    LOG_TEXT_QUESTION = 1,
    LOG_TEXT_RESULT = 2,
    LOG_TEXT_YES = 3,
    LOG_TEXT_YES_TO_ALL = 4,
    LOG_TEXT_NO = 5,
    LOG_TEXT_NO_TO_ALL = 6,
    LOG_TEXT_OUT_OF_MEMORY = 7,
    LOG_TEXT_INVALID_LOG = 8,
    LOG_TEXT_WRITE_PROTECTED = 9,
    LOG_TEXT_SHARED_UNUSED = 10,
    LOG_TEXT_PROGRESS_FILES = 11,
    LOG_TEXT_PROGRESS_SHORTCUTS = 12,
    LOG_TEXT_PROGRESS_REGISTRY = 13,
    LOG_TEXT_PROGRESS_FINISHING = 14,
};

// Attributes of a file record.
enum LogFileAttribute : uint8_t {
    LOG_FILE_SHARED = 0x1,
    LOG_FILE_FONT = 0x2,
    LOG_FILE_SELF_REGISTER = 0x4,
    LOG_FILE_MEASURE_EXISTING = 0x8,
};

// Actions of a 0x1237 registry record.
enum LogRegistryActionKind : uint32_t {
    LOG_DELETE_KEY = 1,     // the key with everything below it
    LOG_DELETE_VALUE = 2,   // one value, then up to `depth` levels of the key, itself first, while empty
};
constexpr uint32_t LOG_REGISTRY_LIST_VERSION = 2;   // first u32 of 0x123A
constexpr uint32_t LOG_ROOT_FIRST = 0x80000000;     // HKEY_CLASSES_ROOT
constexpr uint32_t LOG_ROOT_LAST = 0x80000003;      // HKEY_USERS
constexpr int MAX_LOG_INSTALLATIONS = 64;
constexpr size_t LOG_PATH_CAPACITY = 260;
constexpr size_t LOG_KEY_CAPACITY = 1024;

// A counted string inside the chain: not terminated.
struct LogText {
    const char* at;
    uint16_t length;
};

struct LogFileEntry {
    LogText folder, name;     // folder "." or ".\sub" is relative to the installation folder
    uint8_t attributes;
};

struct LogShortcut {
    uint8_t depth;
    LogText folder, name;
};

struct LogRegistryAction {
    uint32_t action, root;
    LogText key, value;       // value: LOG_DELETE_VALUE only (empty = the default value)
    uint32_t depth;
};

// The records of one section: after its count, or the registry records themselves.
struct LogSection {
    const uint8_t* at;
    size_t size;
    uint32_t count;
};

struct LogInstallation {
    LogSection files, shortcuts, registry;
    // Absolute folders the installation made, deepest first. foldersLogged is
    // false for a log without the record: its installation folder goes when empty.
    LogSection createdFolders;
    bool foldersLogged;
    LogText installedAt;      // where this installation put the uninstaller (its full path)
    bool view64;              // its registry work is in the 64-bit view (LOG_FLAG_VIEW_64)
};

struct UninstallLog {
    bool textsRead;                    // texts are usable, even when a later record failed
    LogText texts[LOG_TEXT_COUNT];
    LogText uninstallerPlace;          // empty when the data stream names none
    bool relativeRecords;              // some file record needs the installation folder
    int installationCount;             // oldest first
    LogInstallation installations[MAX_LOG_INSTALLATIONS];
};

enum LogCheck {
    LOG_OK = 0,
    LOG_TRUNCATED,        // a record or string runs past the end, or no end header
    LOG_BAD_RECORD,       // unknown type, wrong flags, order or length
    LOG_BAD_TEXTS,        // the texts record is missing or malformed
    LOG_BAD_PATH,         // a path or name that could reach outside what it names
    LOG_BAD_REGISTRY,     // a registry record with an unknown action, root or key
    LOG_NOT_COMPLETE,     // no installation finished writing its log
    LOG_TOO_MANY,         // more installations than MAX_LOG_INSTALLATIONS
};

// Where the chain starts in the uninstaller's own file: the end of its PE image
// (the last section's raw data, and an Authenticode signature placed right
// after it). 0 when the file is not a PE image that ends inside itself. The
// signature's own length counts, not its table's: the installer extends the
// table over the log, where the signature does not cover it.
size_t peImageEnd(const uint8_t* file, size_t size);
// Offset of a PE32 image's certificate-table entry (data directory 4: u32
// file offset, u32 length) within the first `size` bytes, or 0.
size_t certificateEntryOffset(const uint8_t* file, size_t size);
// Bytes of the first signature at `table` (WIN_CERTIFICATE header and its
// DER content, rounded up to 8), or 0 when they cannot be read there.
size_t signatureLength(const uint8_t* file, size_t size, size_t table);

// Reads and checks the whole chain; log is usable only on LOG_OK, except its
// texts once textsRead is set, so that the invalid-log text can be shown. Every path,
// name and key is checked here, so the uninstaller never meets one it must
// refuse halfway through a removal.
int readUninstallLog(const uint8_t* chain, size_t size, UninstallLog* log);

// Iteration over sections that passed readUninstallLog (they cannot fail then).
bool nextFileEntry(ByteCursor& c, LogFileEntry& entry);
bool nextShortcut(ByteCursor& c, LogShortcut& shortcut);
bool nextCreatedFolder(ByteCursor& c, LogText& folder);
// Skips the 0x123A header records.
bool nextRegistryAction(ByteCursor& c, LogRegistryAction& action);

// Path rules, exposed for the tests and the tool.
enum LogFolderKind { LOG_FOLDER_BAD = 0, LOG_FOLDER_RELATIVE, LOG_FOLDER_ABSOLUTE };
// "." or ".\a\b", or "X:", "X:\a" and "\\server\share\a", every component
// one an installation may create (format/install_names.h): no "." or "..", no
// ':' beyond the drive.
int classifyLogFolder(LogText folder);
bool validLogName(LogText name);           // one component by the same rules
// Registry keys: format/protected_keys.h.

// Joins folder and name (either may be empty) below installFolder (no trailing
// backslash) for a relative folder; false when the result does not fit.
bool composeLogPath(char* out, size_t capacity, const char* installFolder, LogText folder, LogText name);
// The installation folder from the uninstaller's own path and its place below
// it: false unless path ends in "\" + place (ASCII case ignored).
bool installFolderFromPlace(char* out, size_t capacity, const char* selfPath, LogText place);

// The uninstaller data stream the tool packs: texts record, the place record
// (when place is not empty) and an end header with flags 0, whose 8 bytes the
// installer overwrites. Returns the size; writes only when it fits capacity.
size_t writeUninstallerData(uint8_t* out, size_t capacity, const LogText texts[LOG_TEXT_COUNT], LogText place);
