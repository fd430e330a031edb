// Loading the package appended to the installer: marker search, record loop,
// validation and completeness.
#pragma once
#include <windows.h>
#include <stdint.h>

#include "format/records.h"
#include "runtime/package/package_scan.h"
#include "runtime/package/own_state.h"

// readRecordPayload codes (the 12 of a missing directory buffer ends the loop too).
enum PayloadResult { PAYLOAD_OK = 0, PAYLOAD_READ_FAILED = 1, PAYLOAD_NO_MEMORY = 5, PAYLOAD_BAD_STREAM = 31 };

// Decoded records larger than this are refused as out of memory.
constexpr uint32_t MAX_RECORD_SIZE = 64u << 20;

// Loads everything from packagePath. False when the package cannot be
// read (no message) or is damaged or incomplete (text 31 of group 7 shown when a
// language could be selected, unless silent).
bool loadPackage();
void freePackageData();
// Scales the wizard's layout and fonts, stored for 96 DPI, to dpi (96 to
// 288, 300 %), from the DPI they were scaled to before.
void scaleAppearance(unsigned dpi);
// Start-up's: no language selected, no page to preview.
void initPackageState();

// Finds the marker in an open file and sets recordsStart.
bool locatePackage(HANDLE file);

// Reads the payload of the record whose header was just read into a new
// zero-filled buffer; decodedSize (optional) receives its size.
int readRecordPayload(HANDLE file, const PackageRecordHeader& header, uint8_t** out, uint32_t* decodedSize);
