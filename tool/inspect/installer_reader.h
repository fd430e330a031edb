// Reading an existing installer for inspect, verify and extract: the marker
// search the runtime makes, the record chain, decoded and checked payloads,
// and the data area across volume files.
#pragma once
#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "format/bytes.h"

struct RecordInfo {
    uint64_t offset = 0;         // of the header in the file
    uint16_t type = 0, flags = 0;
    uint32_t storedSize = 0;
    uint8_t method = 0;          // 0 = stored
    Bytes payload;               // decoded
    bool decoded = false;
    int check = 0;               // checkRecord result
    std::string error;           // why it could not be decoded
};

struct ItemView {
    uint16_t entrySize, status, iconIndex;
    uint32_t dataOffset, packedSize, fileSize, checksum, flags, destinationKind;
    bool hasVersion = false, hasTimes = false;
    uint32_t version[5] = {0, 0, 0, 0, 0};
    uint64_t times[3] = {0, 0, 0};
    std::vector<std::string> strings;
};

struct LanguageView {
    const RecordInfo* block = nullptr;
    const RecordInfo* items = nullptr;
    const RecordInfo* registry = nullptr;
    std::vector<ItemView> itemList;
    unsigned codePage = 1252;    // of its strings: 65001 when the block says UTF-8
};

struct Installer {
    std::string path;
    uint64_t fileSize = 0;
    uint64_t markerOffset = 0;
    std::vector<RecordInfo> records;
    bool hasEnd = false;
    uint64_t lengthFieldOffset = 0;
    uint32_t firstVolumeData = 0;
    // Where the head check's bytes end (the data area), 0 without a check.
    uint64_t headCheckEnd = 0;
    std::vector<LanguageView> languages;
    unsigned codePage = 1252;    // of the texts outside the languages: UTF-8 when the first language is
    const RecordInfo* find(uint16_t type) const;
};

// Throws ToolError(EXIT_DAMAGED) when there is no package or its records cannot be walked.
Installer readInstaller(const std::string& path);

// Items of a checked item list.
std::vector<ItemView> parseItemList(const Bytes& list);

// The logical data area across the installer and its .D01, .D02 ... files.
class DataArea {
public:
    explicit DataArea(const Installer& installer);
    // Reads n bytes at logical offset; false (with `error`) when they are not there.
    bool read(uint64_t offset, uint8_t* out, size_t n, std::string& error);
    uint64_t knownLength();      // opens every volume there is
    std::vector<std::pair<std::string, uint32_t>> volumes();
    // The first volume file that was looked for and not found, or empty.
    const std::string& missingVolume() const { return missing_; }
    // The solid block decoded last: its members' items read it once.
    struct Solid {
        uint64_t offset = ~0ull;
        bool ok = false;
        std::string error;
        Bytes bytes;
        std::vector<uint32_t> sizes;
    } solid;

private:
    struct Volume { std::string path; uint64_t dataStart; uint32_t length; };
    bool openVolume(size_t index, std::string& error);
    const Installer& installer_;
    std::vector<Volume> volumes_;
    bool ended_ = false;
    std::string missing_;
};

// Decodes one stream (method byte first) of the data area; every output chunk
// goes to `sink`. Fills size and checksum of what came out. For a solid block
// (STREAM_SOLID), packedSize is the member's place in its decoded bytes, as
// the item gives it.
bool decodeDataStream(DataArea& area, uint64_t offset, uint32_t packedSize,
                      const std::function<void(const uint8_t*, size_t)>& sink, uint64_t& size, uint32_t& checksum,
                      std::string& error);

std::string recordTypeName(uint16_t type);
// The name of a checkRecord result.
std::string recordCheckName(int check);
