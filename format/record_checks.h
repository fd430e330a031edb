// Validation of decoded records against their own size. The runtime resolves
// offsets into addresses only after the record's check returned RECORD_OK, so a
// bad offset, count or string never becomes a pointer.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum RecordCheck {
    RECORD_OK = 0,
    RECORD_TOO_SHORT,      // smaller than its fixed part
    RECORD_BAD_OFFSET,     // an offset points outside the record
    RECORD_BAD_STRING,     // a string has no terminator inside the record
    RECORD_BAD_COUNT,      // a count does not fit the bytes that follow
    RECORD_BAD_DIB,        // a bitmap's header, colour table or rows do not fit
    RECORD_BAD_VALUE,      // a field holds a value the runtime cannot use
};

// True when offset lies inside the record and a NUL follows it there.
bool stringInside(const uint8_t* record, size_t size, uint32_t offset);

int checkAppearanceBlock(const uint8_t* record, size_t size);
int checkPanelImageList(const uint8_t* record, size_t size);
int checkPackedDib(const uint8_t* dib, size_t size);
int checkBackgroundBitmap(const uint8_t* record, size_t size);   // file header + DIB
int checkTitle(const uint8_t* record, size_t size);              // NUL inside
int checkTitleStyle(const uint8_t* record, size_t size);
int checkLanguageBlock(const uint8_t* record, size_t size);
int checkItemList(const uint8_t* record, size_t size);
int checkScreenSizeTable(const uint8_t* record, size_t size);
int checkRegistryList(const uint8_t* record, size_t size);       // a chain of framed records
int checkUninstallerImage(const uint8_t* record, size_t size);
int checkSoftwareEntry(const uint8_t* record, size_t size);
int checkProductTarget(const uint8_t* record, size_t size);   // scope, architecture, registry values

// What the first record behind the marker says about the head check. Its
// type with other flags or another size is damaged; so is a type that differs
// from it in a single bit in the check's frame: a check with a flipped bit,
// not an unknown record to skip.
enum HeadCheckFrame { HEAD_CHECK_ABSENT = 0, HEAD_CHECK_PRESENT, HEAD_CHECK_DAMAGED };
int classifyHeadCheck(uint16_t type, uint16_t flags, uint32_t size);

// Dispatches on the record type; types without a check (unknown ones) pass.
int checkRecord(uint16_t type, const uint8_t* record, size_t size);
// checkRecord and the checks of the records the runtime does not read yet
// (ProductTarget), which it skips as unknown: what pavo's build and verify
// apply to everything they write and read. The runtime's own dispatch takes
// such a check when it starts to read the record.
int checkAnyRecord(uint16_t type, const uint8_t* record, size_t size);

// Offset of the pixel rows of a packed DIB that passed checkPackedDib.
size_t dibPixelOffset(const uint8_t* dib);
// Entries of its colour table (0 above 8 bits without biClrUsed). A palette
// built from the DIB reads no more than these, even for an 8-bit image.
unsigned dibColourCount(const uint8_t* dib);
