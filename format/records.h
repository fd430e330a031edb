// Byte layouts of the package container and of every record the runtime loads.
// Field offsets are named here once; readers and writers use these names.
#pragma once
#include "format/text_slots.h"
#include <stddef.h>
#include <stdint.h>

// ---- Container -------------------------------------------------------------
constexpr uint8_t PACKAGE_MARKER[6] = {0x77, 0x77, 0x67, 0x54, 0x29, 0x48};
constexpr size_t PACKAGE_MARKER_SIZE = 6;
constexpr uint16_t PACKAGE_MARKER_WORD = 0x7777;
constexpr uint32_t PACKAGE_MARKER_DWORD = 0x48295467;
constexpr uint32_t SCAN_START = 1012;        // first byte the marker search reads
constexpr uint32_t SCAN_LIMIT = 198988;      // at most this many bytes are read
constexpr uint32_t MARKER_FIRST_OFFSET = 1020;
constexpr size_t RECORD_HEADER_SIZE = 8;
constexpr uint16_t RECORD_FLAG_COMPRESSED = 0x1;
constexpr uint16_t END_FLAG_LOG_COMPLETE = 0x2;
constexpr int MAX_LANGUAGES = 16;
constexpr int PATH_CAPACITY = 260;

enum RecordType : uint16_t {
    RECORD_APPEARANCE = 0x1435,
    RECORD_PANEL_IMAGES = 0x1436,
    RECORD_BACKGROUND_BITMAP = 0x1437,
    RECORD_TITLE = 0x1438,
    RECORD_ITEM_LIST = 0x143A,
    RECORD_PREVIEW = 0x143B,
    RECORD_TITLE_STYLE = 0x143D,
    RECORD_LANGUAGE_BLOCK = 0x143E,
    RECORD_UNINSTALLER = 0x143F,
    RECORD_SCREEN_SIZES = 0x1444,
    RECORD_REGISTRY_LIST = 0x1445,
    RECORD_SOFTWARE_ENTRY = 0x1448,
    RECORD_PRODUCT_TARGET = 0x1449,
    RECORD_HEAD_CHECK = 0x1450,
    END_RECORD = 0x7F7F,
};

// Uninstall log and uninstaller data records.
enum LogRecordType : uint16_t {
    LOG_UNINSTALLER_TEXTS = 0x1234,
    LOG_INSTALLED_FILES = 0x1235,
    LOG_SHORTCUTS = 0x1236,
    LOG_REGISTRY_KEY = 0x1237,
    LOG_INSTALLED_AT = 0x1239,     // the uninstaller's own path, last of an installation's records (flags: LOG_FLAG_...)
    LOG_REGISTRY_OPTIONS = 0x123A,
    LOG_PADDING = 0x123B,    // 0 to 7 zero bytes: keeps a signed uninstaller's table a multiple of 8
    LOG_CREATED_FOLDERS = 0x123C,  // the folders an installation made, deepest first
};
// The flag of an installation's LOG_INSTALLED_AT record: its registry work
// (software-list entry, remembered folder, shared-library counts, its
// registry list) is in the 64-bit view. A log without it: the 32-bit view.
constexpr uint16_t LOG_FLAG_VIEW_64 = 0x1;

struct PackageRecordHeader {
    uint16_t type;
    uint16_t flags;
    uint32_t size;
};

inline PackageRecordHeader decodeRecordHeader(const uint8_t* p) {
    return PackageRecordHeader{uint16_t(p[0] | p[1] << 8), uint16_t(p[2] | p[3] << 8),
                               p[4] | p[5] << 8 | p[6] << 16 | uint32_t(p[7]) << 24};
}

// STREAM_SOLID opens a solid block: u32 member count, the members' u32 sizes,
// u32 length of the inner stream, then the inner stream (its own method byte).
enum StreamMethod : uint8_t { STREAM_ZLIB = 1, STREAM_BZIP2 = 2, STREAM_LZMA = 3, STREAM_SOLID = 4 };

// ---- HeadCheck (0x1450), stored, 8 bytes, the first record ------------------
// u32 length, u32 Adler-32 of that many bytes right after this record: every
// later header record, the end record and the data-area length, so that a
// flipped bit anywhere in the head shows. A runtime that does not know the
// type skips it by its size.
namespace head_check {
constexpr size_t LENGTH = 0;
constexpr size_t SUM = 4;
constexpr size_t SIZE = 8;
}  // namespace head_check

// ---- PreviewRecord (0x143B), 4 bytes ---------------------------------------
constexpr size_t PREVIEW_RECORD_SIZE = 4;

// ---- ScreenSizeTable (0x1444): u32 count, count x (u32 width, u32 height) ----
constexpr size_t SCREEN_SIZE_ENTRY = 8;

// ---- LanguageBlock (0x143E) ------------------------------------------------
namespace lang {
constexpr size_t OPTIONS = 0;
constexpr size_t WIZARD_OPTIONS = 2;
constexpr size_t PRODUCT_NAME = 6;
constexpr size_t LANGUAGE_ID = 10;      // u32: the Windows language id (0 = not said); matched with the user's
constexpr size_t LANGUAGE_NAME = 14;
constexpr size_t ROOT_KEY_INDEX = 18;
constexpr size_t REGISTRY_KEY = 22;
constexpr size_t REGISTRY_VALUE = 26;
constexpr size_t DEFAULT_DIRECTORY = 30;
constexpr size_t CODE_PAGE = 34;        // u32: 65001 = the strings are UTF-8; 0 (older packages) = code page 1252
constexpr size_t INI_FILE = 38;
constexpr size_t INI_SECTION = 42;
constexpr size_t INI_KEY = 46;
constexpr size_t PAGE_ORDER = 50;
constexpr size_t PAGE_ORDER_SIZE = 12;
constexpr size_t TEXT_GROUP_OFFSETS = 62;
constexpr int TEXT_GROUP_COUNT = 10;
constexpr size_t HEADER_SIZE = 102;
constexpr uint8_t PAGE_ORDER_END = 0xFF;
constexpr int MAX_PAGES = 11;
// The string fields the loader resolves, in block order.
constexpr size_t STRING_FIELDS[] = {PRODUCT_NAME, LANGUAGE_NAME, REGISTRY_KEY, REGISTRY_VALUE,
                                    DEFAULT_DIRECTORY, INI_FILE, INI_SECTION, INI_KEY};
}  // namespace lang

enum LanguageOption : uint8_t {
    OPTION_PARTIAL_SPACE_CHECK = 0x01,
    OPTION_CHANGE_DESTINATION = 0x02,
    OPTION_STORE_REGISTRY = 0x04,
    OPTION_STORE_INI = 0x08,
    OPTION_APPEND_UNINSTALLER = 0x10,
    OPTION_UNINSTALL_ENTRY = 0x20,
    OPTION_VIEW_BUTTON = 0x40,
    OPTION_LAUNCH_CHECKBOX = 0x80,
};
constexpr uint32_t INSTALL_BEFORE_FINISH = 0x20;
constexpr uint32_t PAGE_TITLE_IN_CAPTION = 0x20000000;

// The text groups and their named slots live in format/text_slots.h.

// ---- SoftwareEntry (0x1448): the software list's further values ----------
// Optional, one per package; a runtime that does not know the type skips it.
// When a language makes the uninstall entry, the runtime writes each value
// under its name beside "DisplayName" and "UninstallString": u32 count, then
// count entries of ENTRY_SIZE bytes (u32 kind, u32 offset of the value's
// name, u32 offset of its text or its number), then the texts.
namespace software {
constexpr size_t COUNT = 0;
constexpr size_t ENTRIES = 4;
constexpr size_t ENTRY_SIZE = 12;
constexpr size_t KIND = 0, NAME = 4, DATA = 8;
}  // namespace software

enum SoftwareValueKind : uint32_t {
    SOFTWARE_TEXT = 1,       // REG_SZ: the text as it stands
    SOFTWARE_PATH = 2,       // REG_SZ: the text with its path variables expanded (#InstallDir#)
    SOFTWARE_COMMAND = 3,    // REG_SZ: the UninstallString command, then the text (" /Q")
    SOFTWARE_SIZE = 4,       // REG_DWORD: KB of the items the product keeps on disk
    SOFTWARE_NUMBER = 5,     // REG_DWORD: the number
};
constexpr bool softwareValueHasText(uint32_t kind) { return kind >= SOFTWARE_TEXT && kind <= SOFTWARE_COMMAND; }

// ---- ProductTarget (0x1449): scope, architecture and registry values -----
// Optional, one per package, written only when the project sets one of them;
// a runtime that does not know the type skips it (machine, x86, no values).
// u32 scope, u32 architecture, u32 value count, u32 offset of the first
// value entry, u32 entry size (at least ENTRY_SIZE: later fields go behind),
// then the entries, then the texts and data they point at. Strings are
// NUL-terminated in the package's code page; names and keys hold no path
// variables, string data does (expanded when written).
namespace target {
constexpr size_t SCOPE = 0;
constexpr size_t ARCHITECTURE = 4;
constexpr size_t VALUE_COUNT = 8;
constexpr size_t VALUES_OFFSET = 12;
constexpr size_t VALUE_ENTRY_SIZE = 16;
constexpr size_t FIXED_SIZE = 20;
// u32 flags, present when the first value entry starts at FLAGS_END or later
// (written only when a flag is set: a package without one keeps its bytes).
constexpr size_t FLAGS = 20;
constexpr size_t FLAGS_END = 24;
constexpr uint32_t FLAG_USER_START_MENU = 0x1;   // a per-machine installation's Start-menu groups are the user's
// One registry value.
constexpr size_t ROOT = 0;            // the HKEY handle, 0x80000000 (HKCR) to 0x80000003 (HKU)
constexpr size_t KEY = 4;             // offset of the key below the root
constexpr size_t NAME = 8;            // offset of the value's name; empty: the key's default value
constexpr size_t TYPE = 12;           // RegistryValueType
constexpr size_t DATA = 16;           // offset of the data
constexpr size_t DATA_SIZE = 20;      // its bytes, terminators included
constexpr size_t UNINSTALL = 24;      // RegistryValueUninstall
constexpr size_t ENTRY_SIZE = 28;
constexpr uint32_t MAX_DATA = 0xFFFF; // bytes of one value's data
}  // namespace target

enum InstallScope : uint32_t { SCOPE_MACHINE = 0, SCOPE_USER = 1, SCOPE_EITHER = 2 };
enum ProductArchitecture : uint32_t { ARCH_X86 = 0, ARCH_X64 = 1 };
// The Windows REG_ numbers.
enum RegistryValueType : uint32_t {
    VALUE_STRING = 1,        // REG_SZ: one string and its NUL
    VALUE_EXPANDABLE = 2,    // REG_EXPAND_SZ: the same
    VALUE_BINARY = 3,        // REG_BINARY: the bytes
    VALUE_NUMBER = 4,        // REG_DWORD: 4 bytes, little-endian
    VALUE_MULTI_STRING = 7,  // REG_MULTI_SZ: strings each with its NUL, then a NUL
};
enum RegistryValueUninstall : uint32_t {
    VALUE_REMOVE = 0,        // written always; removed when the installation created it, else restored
    VALUE_KEEP = 1,          // written always; the uninstallation leaves it
    VALUE_IF_ABSENT = 2,     // written only when the value is absent; removed then
};

// ---- AppearanceBlock (0x1435) ----------------------------------------------
namespace appearance {
constexpr size_t FLAGS = 0;
constexpr size_t COLOUR1 = 4;
constexpr size_t COLOUR2 = 8;
constexpr size_t WIZARD_WIDTH = 12;
constexpr size_t WIZARD_HEIGHT = 16;
constexpr size_t STYLE_BITS = 20;
constexpr size_t WIZARD_FONT = 24;        // LOGFONTA, 60 bytes
constexpr size_t LOGFONT_SIZE = 60;
constexpr size_t BUTTON_BAR_COLOUR = 84;
constexpr size_t BUTTON_BAR_HEIGHT = 88;
constexpr size_t BUTTON_COUNT = 92;
constexpr size_t BUTTONS_OFFSET = 96;
constexpr size_t LAYOUT_OFFSETS = 126;
constexpr int LAYOUT_COUNT = 10;
constexpr size_t FIXED_SIZE = 166;
constexpr uint32_t FLAG_FULL_SCREEN = 0x2;
constexpr uint32_t FLAG_GRADIENT = 0x4;
constexpr uint32_t FLAG_MAXIMISED = 0x8;
constexpr uint32_t FLAG_OVERLAPPED = 0x10;
constexpr uint32_t FLAG_STRETCH = 0x20;
constexpr uint32_t FLAG_TILE = 0x40;
constexpr uint32_t FLAG_CENTRE_X = 0x100;
constexpr uint32_t FLAG_RIGHT = 0x200;
constexpr uint32_t FLAG_CENTRE_Y = 0x1000;
constexpr uint32_t FLAG_BOTTOM = 0x2000;
constexpr uint32_t FLAG_SILENT = 0x4000;
constexpr uint32_t FLAG_NO_LANGUAGE_CHOOSER = 0x8000;   // no language matches the user's: the first, unasked
constexpr uint32_t STYLE_ETCHED_BAR = 0x1;
constexpr uint32_t STYLE_THEMED_CONTROLS = 0x2;
}  // namespace appearance

namespace layout {
constexpr size_t LAYOUT_FLAGS = 0;
constexpr size_t PAGE_COLOUR = 4;
constexpr size_t PAGE_TEXT_COLOUR = 8;
constexpr size_t BOX_COLOUR = 12;
constexpr size_t SIDE_WIDTH = 16;
constexpr size_t SIDE_COLOUR = 20;
constexpr size_t SIDE_IMAGE = 24;
constexpr size_t HEADER_HEIGHT = 28;
constexpr size_t HEADER_COLOUR = 32;
constexpr size_t HEADER_TEXT_COLOUR = 36;
constexpr size_t HEADER_IMAGE = 40;
constexpr size_t PAGE_CONTROL_COUNT = 44;    // u16
constexpr size_t HEADER_CONTROL_COUNT = 46;  // u16
constexpr size_t PAGE_CONTROLS_OFFSET = 48;
constexpr size_t HEADER_CONTROLS_OFFSET = 52;
constexpr size_t HEAD_SIZE = 56;
}  // namespace layout

namespace control {
constexpr size_t KIND = 0;    // u16
constexpr size_t ID = 2;      // u16
constexpr size_t STYLE = 4;
constexpr size_t EX_STYLE = 8;
constexpr size_t CONTROL_FLAGS = 12;
constexpr size_t LEFT = 16;
constexpr size_t TOP = 20;
constexpr size_t RIGHT = 24;
constexpr size_t BOTTOM = 28;
constexpr size_t SIZE = 32;
}  // namespace control

enum ControlKind : uint16_t {
    KIND_STATIC = 1,
    KIND_EDIT = 2,
    KIND_BUTTON_FIRST = 3,
    KIND_BUTTON_LAST = 6,
    KIND_PROGRESS = 12,
    KIND_RICH_TEXT = 15,
};

// ---- TitleStyle (0x143D), 72 bytes -----------------------------------------
namespace title_style {
constexpr size_t SHADOW_COLOUR = 0;
constexpr size_t TITLE_COLOUR = 4;
constexpr size_t RIGHT_ALIGNED = 8;
constexpr size_t TITLE_FONT = 12;
constexpr size_t SIZE = 72;
}  // namespace title_style

// ---- Packed DIB ------------------------------------------------------------
namespace dib {
constexpr size_t INFO_HEADER_SIZE = 40;
constexpr size_t WIDTH = 4;
constexpr size_t HEIGHT = 8;
constexpr size_t PLANE_COUNT = 12; // u16
constexpr size_t BIT_COUNT = 14;   // u16
constexpr size_t COMPRESSION = 16;
constexpr size_t SIZE_IMAGE = 20;
constexpr size_t CLR_USED = 32;
constexpr size_t FILE_HEADER_SIZE = 14;  // BITMAPFILEHEADER before a BackgroundBitmap's DIB
}  // namespace dib

// ---- ItemList (0x143A) -----------------------------------------------------
namespace item {
constexpr size_t ENTRY_SIZE = 0;     // u16
constexpr size_t STATUS = 2;         // u16
constexpr size_t ICON_INDEX = 4;     // u16
constexpr size_t DATA_OFFSET = 6;
constexpr size_t PACKED_SIZE = 10;
constexpr size_t FILE_SIZE = 14;
constexpr size_t CHECKSUM = 18;
constexpr size_t FLAGS = 22;
constexpr size_t DESTINATION_KIND = 26;
constexpr size_t FIXED_SIZE = 30;
constexpr size_t VERSION_STAMP_SIZE = 20;
constexpr size_t FILE_TIMES_SIZE = 24;
constexpr int BASE_STRING_COUNT = 9;   // strings 0 to 8 in every entry
}  // namespace item

constexpr uint16_t UNINSTALLER_ITEM = 0x2;

enum ItemFlag : uint32_t {
    ITEM_MEASURE_EXISTING = 0x00000001,
    ITEM_CHECK_VERSION = 0x00000002,
    ITEM_CHECK_LANGUAGE = 0x00000004,
    ITEM_SET_TIMES = 0x00000008,
    ITEM_ONLY_IF_ABSENT = 0x00000040,
    ITEM_FONT_PRESENT = 0x00000080,
    ITEM_NOT_COPIED = 0x00000100,
    ITEM_FOLDER = 0x00000200,
    ITEM_SHARED = 0x00000400,
    ITEM_SCREEN_SAVER = 0x00000800,
    ITEM_SELF_REGISTER = 0x00001000,
    ITEM_WINDOWS_VERSIONS = 0x0007E000,
    ITEM_COMMON_DESKTOP = 0x00800000,
    ITEM_RUN_EVENT = 0x07000000,
    ITEM_DOCUMENT = 0x08000000,
    ITEM_WAIT = 0x10000000,
    // The installer's own mark, never set by the packager: preparation kept
    // the existing destination (set together with ITEM_NOT_COPIED), so the
    // item still resolves to it rather than to the package's folder.
    ITEM_KEPT_EXISTING = 0x40000000,
    ITEM_AFTER_RESTART = 0x80000000,
};

enum RunEvent : uint32_t {
    RUN_AT_END = 0x01000000,
    RUN_AT_FINISH_PAGE = 0x02000000,
    RUN_AT_EXIT = 0x03000000,
    RUN_ON_REQUEST = 0x04000000,
};

enum DestinationKind : uint32_t {
    DEST_INSTALL_PATH = 0,
    DEST_WINDOWS = 1,
    DEST_SHARED = 2,
    DEST_FONTS = 3,
    DEST_INSTALL_FLAT = 4,
    DEST_DESKTOP = 5,
    DEST_TEMP = 7,
    DEST_CUSTOM = 8,
};

enum ItemStatus : uint16_t {
    STATUS_NOT_COPIED = 0,
    STATUS_UPDATED = 23,
    STATUS_INSTALLED = 25,
    STATUS_ACCESS_DENIED = 27,
    STATUS_DEFERRED = 500,
};

// Offset of string 0 in an entry with these flags.
inline size_t itemStringsStart(uint32_t flags) {
    size_t at = item::FIXED_SIZE;
    if (flags & (ITEM_CHECK_VERSION | ITEM_CHECK_LANGUAGE)) at += item::VERSION_STAMP_SIZE;
    if (flags & ITEM_SET_TIMES) at += item::FILE_TIMES_SIZE;
    return at;
}

// ---- Wizard page results ---------------------------------------------------
enum PageResult { PAGE_RESULT_NEXT = 1, PAGE_RESULT_EXIT = 2, PAGE_RESULT_BACK = 1045 };
