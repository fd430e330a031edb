// Reading and marking the entries of a loaded item list, always within the
// bounds of the entry and of the list.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "format/byte_order.h"
#include "format/records.h"

// The entry after `entry`, or `end` when the entry's size does not fit the
// rest of the list (the loader has checked the list, so only a damaged one stops early).
const uint8_t* nextItem(const uint8_t* entry, const uint8_t* end);
inline uint8_t* nextItem(uint8_t* entry, const uint8_t* end) {
    return const_cast<uint8_t*>(nextItem(static_cast<const uint8_t*>(entry), end));
}

// String `index` of an entry (0 fileName ... 9 customFolder); "" when the entry
// holds no such string or it is not terminated inside the entry.
const char* itemString(const uint8_t* entry, int index);

enum ItemStringIndex {
    ITEM_FILE_NAME = 0, ITEM_GROUP_LIST = 1, ITEM_GROUP_SHORTCUT_NAME = 2, ITEM_GROUP_SHORTCUT_ARGUMENTS = 3,
    ITEM_GROUP_SHORTCUT_ICON = 4, ITEM_DESKTOP_SHORTCUT_NAME = 5, ITEM_DESKTOP_SHORTCUT_ARGUMENTS = 6,
    ITEM_DESKTOP_SHORTCUT_ICON = 7, ITEM_RUN_ARGUMENTS = 8, ITEM_CUSTOM_FOLDER = 9,
};

inline uint16_t itemStatus(const uint8_t* e) { return getU16(e + item::STATUS); }
inline uint32_t itemFlags(const uint8_t* e) { return getU32(e + item::FLAGS); }
inline uint32_t itemKind(const uint8_t* e) { return getU32(e + item::DESTINATION_KIND); }
inline uint32_t itemDataOffset(const uint8_t* e) { return getU32(e + item::DATA_OFFSET); }
inline uint32_t itemPackedSize(const uint8_t* e) { return getU32(e + item::PACKED_SIZE); }
inline uint32_t itemFileSize(const uint8_t* e) { return getU32(e + item::FILE_SIZE); }
inline uint32_t itemChecksum(const uint8_t* e) { return getU32(e + item::CHECKSUM); }
inline void setItemStatus(uint8_t* e, uint16_t status) { putU16(e + item::STATUS, status); }
inline void setItemFlags(uint8_t* e, uint32_t flags) { putU32(e + item::FLAGS, flags); }

// VersionStamp fields; 0 when the entry carries no stamp.
struct ItemVersion { uint32_t ms, ls; uint16_t language; };
ItemVersion itemVersion(const uint8_t* entry);

// FileTimes: creation, last access, last write as (low, high) pairs; false
// when the entry carries none.
bool itemFileTimes(const uint8_t* entry, uint32_t times[6]);
