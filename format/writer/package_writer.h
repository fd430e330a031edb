// Builds packages byte by byte: record payloads, compressed streams, the
// container with its marker and data area, and volume files. Used by the tests
// for fixtures and by the packaging tool. Portable; links zlib and libbzip2.
#pragma once
#include <stdint.h>
#include <string>
#include <vector>

#include "format/bytes.h"
#include "format/records.h"

// A stream: the method byte, then zlib (RFC 1950) or bzip2 data. level 0 means
// the library's default.
Bytes compressStream(uint8_t method, const Bytes& plain, int level = 0);

// A record as it stands in the package: header and payload. Compressed records
// carry the decoded size first, then the stream.
Bytes encodeRecord(uint16_t type, const Bytes& payload, uint8_t method = 0, uint16_t extraFlags = 0);
Bytes encodeRawRecord(uint16_t type, uint16_t flags, uint32_t sizeField, const Bytes& payload);

// Record payload builders ---------------------------------------------------

struct LanguageBlockSpec {
    uint8_t options = 0;
    uint32_t wizardOptions = 0;
    std::string productName, languageName;
    uint16_t languageId = 0;                    // Windows language id, 0 = not said
    uint32_t codePage = 0;                      // 65001 for UTF-8 strings, 0 = code page 1252
    uint32_t rootKeyIndex = 1;
    std::string registryKey, registryValue;     // empty = absent (offset 0)
    std::string defaultDirectory;
    std::string iniFile, iniSection, iniKey;
    std::vector<uint8_t> pageOrder;             // without the 0xFF end
    std::vector<std::vector<std::string>> groups;   // groups[g][i]; a missing group is absent
    std::vector<bool> absentGroups;             // optional: true = offset 0 even if listed
    bool presentEmptyStrings = false;           // empty strings get an offset to "" instead of 0
};
Bytes buildLanguageBlock(const LanguageBlockSpec& desc);

struct ControlSpec {
    uint16_t kind = 1, id = 0;
    uint32_t style = 0, exStyle = 0, controlFlags = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
struct PageLayoutSpec {
    uint32_t layoutFlags = 0;
    uint32_t pageColour = 0xFFFFFFFF, pageTextColour = 0xFFFFFFFF, boxColour = 0xFFFFFFFF;
    int32_t sideWidth = 0; uint32_t sideColour = 0xFFFFFFFF; int32_t sideImage = 0;
    int32_t headerHeight = 0; uint32_t headerColour = 0xFFFFFFFF, headerTextColour = 0xFFFFFFFF;
    int32_t headerImage = 0;
    std::vector<ControlSpec> pageControls, headerControls;
};
struct AppearanceSpec {
    uint32_t flags = 0, colour1 = 0, colour2 = 0;
    int32_t wizardWidth = 490, wizardHeight = 348;
    uint32_t styleBits = 3;
    Bytes wizardFont;                      // 60-byte LOGFONTA; empty = Arial, -11, 400
    uint32_t buttonBarColour = 0xFFFFFFFF;
    int32_t buttonBarHeight = 48;
    std::vector<ControlSpec> buttons;
    std::vector<std::pair<int, PageLayoutSpec>> layouts;   // page type, layout
};
Bytes buildAppearanceBlock(const AppearanceSpec& desc);
Bytes buildLogFont(const std::string& face, int32_t height, int32_t weight, bool italic = false);

struct TitleStyleSpec {
    uint32_t shadowColour = 0, titleColour = 0x00FFFFFF, rightAligned = 0;
    Bytes titleFont;                       // empty = Arial, 50, 900, italic
};
Bytes buildTitleStyle(const TitleStyleSpec& desc);

Bytes buildScreenSizeTable(const std::vector<std::pair<uint32_t, uint32_t>>& sizes);
Bytes buildPreviewRecord(uint16_t pageType, uint16_t language);

struct SoftwareValueSpec {
    uint32_t kind = SOFTWARE_TEXT;              // SoftwareValueKind
    std::string name, text;                     // of the kinds with a text
    uint32_t number = 0;                        // of SOFTWARE_NUMBER
};
struct SoftwareEntrySpec {
    std::vector<SoftwareValueSpec> values;
};
Bytes buildSoftwareEntry(const SoftwareEntrySpec& desc);

struct RegistryValueSpec {
    uint32_t root = 0x80000001;                 // HKEY handle
    std::string key, name;                      // empty name: the key's default value
    uint32_t type = VALUE_STRING;               // RegistryValueType
    Bytes data;                                 // as the record holds it, terminators included
    uint32_t uninstall = VALUE_REMOVE;          // RegistryValueUninstall
};
struct ProductTargetSpec {
    uint32_t scope = SCOPE_MACHINE, architecture = ARCH_X86;
    std::vector<RegistryValueSpec> values;
    uint32_t flags = 0;                         // target::FLAG_...
};
Bytes buildProductTarget(const ProductTargetSpec& desc);
Bytes buildPanelImageList(const std::vector<Bytes>& dibs);   // an empty DIB = absent image
// An uncompressed BI_RGB packed DIB; pixels = rows as stored (bottom-up, padded),
// or empty for zero rows of the right size. biClrUsed = palette.size(); an empty
// palette below 16 bits writes the full table of 2^bitCount black entries.
Bytes buildPackedDib(int32_t width, int32_t height, uint16_t bitCount,
                     const std::vector<uint32_t>& palette, const Bytes& pixels);
Bytes buildBitmapFile(const Bytes& packedDib);               // 14-byte file header + DIB

struct ItemSpec {
    uint16_t status = 0, iconIndex = 0;
    uint32_t dataOffset = 0, packedSize = 0, fileSize = 0, checksum = 0;
    uint32_t flags = 0, destinationKind = 0;
    uint32_t versionMS = 0, versionLS = 0, languageId = 0;   // written when flags ask for it
    uint32_t times[6] = {0, 0, 0, 0, 0, 0};                  // written with ITEM_SET_TIMES
    std::vector<std::string> strings;    // up to 10; missing ones are written empty
    uint16_t extraBytes = 0;             // padding after the strings, counted in entrySize
};
Bytes buildItemList(const std::vector<ItemSpec>& items);
// The same from items held elsewhere: a build of many files copies none of them.
Bytes buildItemListOf(const std::vector<const ItemSpec*>& items);

// The container --------------------------------------------------------------

// What follows the marker: the head check (RECORD_HEAD_CHECK) over what
// comes after it, the records, the end record and the data length of the
// first volume. Without headCheck, as a package of an older tool.
Bytes sealedRecords(const Bytes& records, uint32_t dataLength, bool headCheck = true);

struct DataStream { uint32_t offset, packedSize, fileSize, checksum; };

class PackageBuilder {
public:
    // Records in package order.
    void add(const Bytes& encodedRecord) { appendBytes(records_, encodedRecord); }
    void addRecord(uint16_t type, const Bytes& payload, uint8_t method = 0) {
        add(encodeRecord(type, payload, method));
    }
    // Appends a file's stream to the data area; returns where it lies.
    DataStream addData(const Bytes& plain, uint8_t method = 1, int level = 0);
    void addRawData(const Bytes& bytes) { appendBytes(data_, bytes); }
    // Packages are sealed with a head check unless told otherwise.
    void setHeadCheck(bool on) { headCheck_ = on; }
    uint32_t dataSize() const { return uint32_t(data_.size()); }

    // runtime + marker + records + end record + length + data. The runtime is
    // padded with zeros to at least `minimumRuntimeSize` so the marker lies in
    // the search window.
    Bytes finish(const Bytes& runtime, size_t minimumRuntimeSize = 1024) const;

    // The same, with the data area split: volume 0 keeps the first
    // volumeSizes[0] data bytes, each further entry gives the size of one
    // volume file (u32 length + data); the rest goes into a last volume.
    // Returns volume 0 first.
    std::vector<Bytes> finishVolumes(const Bytes& runtime, const std::vector<uint32_t>& volumeSizes,
                                     size_t minimumRuntimeSize = 1024) const;

private:
    Bytes records_;
    Bytes data_;
    bool headCheck_ = true;
};

// ".D01" etc. for volume n of the package at path (the extension replaced, or
// appended when the last component has no dot).
std::string volumeFileName(const std::string& packagePath, int volume);

// A complete English group 7 and 8 for tests and defaults.
std::vector<std::string> defaultMessageTexts(const std::string& title);
std::vector<std::string> defaultButtonTexts();
