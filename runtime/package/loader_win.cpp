// The record loader. Every decoded record passes its check before anything
// reads it; offsets stay offsets, so a damaged package can never aim a pointer.
#include "runtime/package/loader_win.h"

#include "runtime/base/bounded_text.h"

#include "format/byte_order.h"
#include "format/record_checks.h"
#include "format/records.h"
#include "runtime/base/buffers.h"
#include "runtime/base/file_ops_win.h"
#include "runtime/package/appearance_scale.h"
#include "runtime/package/language.h"
#include "runtime/package/stream_decoder.h"
#include "runtime/package/path_variables.h"
#include "runtime/package/stream_decoder_win.h"
#include "runtime/state/installer_state_win.h"
#include "runtime/package/own_state.h"
#include "runtime/text/message_box_win.h"


bool locatePackage(HANDLE file) {
    if (seekTo(file, SCAN_START) == INVALID_SET_FILE_POINTER) return false;
    uint32_t length = fileLength(file);
    uint32_t count = length < SCAN_LIMIT ? length : SCAN_LIMIT;
    // Always the full window: the buffer outlives this call and may serve a
    // larger file next time.
    if (!ownPackage().markerSearchBuffer && !allocateZeroed(SCAN_LIMIT + 8, &ownPackage().markerSearchBuffer)) return false;
    uint32_t got = readUpTo(file, ownPackage().markerSearchBuffer, count);
    long at = findPackageMarker(ownPackage().markerSearchBuffer, got);
    if (at < 0) return false;
    ownPackage().recordsStart = uint32_t(at) + PACKAGE_MARKER_SIZE;
    return true;
}

int readRecordPayload(HANDLE file, const PackageRecordHeader& header, uint8_t** out, uint32_t* decodedSize) {
    *out = nullptr;
    uint32_t size = header.size;
    bool compressed = (header.flags & RECORD_FLAG_COMPRESSED) != 0;
    if (compressed) {
        if (header.size < 5) return PAYLOAD_BAD_STREAM;   // no room for the method byte
        uint8_t field[4];
        if (readExact(file, field, 4) != 0) return PAYLOAD_READ_FAILED;
        size = getU32(field);
    }
    if (decodedSize) *decodedSize = size;
    if (size > MAX_RECORD_SIZE) return PAYLOAD_NO_MEMORY;
    // Zero-filled, so a stream that ends early leaves no stale bytes.
    if (!allocateZeroed(size, out)) return PAYLOAD_NO_MEMORY;
    if (compressed) {
        HANDLE ref = file;
        if (decodeStreamToMemory(*out, &ref, size, header.size - 4) != 0) {
            releaseBuffer(out);
            return PAYLOAD_BAD_STREAM;
        }
    } else if (readExact(file, *out, size) != 0) {
        releaseBuffer(out);
        return PAYLOAD_READ_FAILED;
    }
    return PAYLOAD_OK;
}

namespace {

struct Loading {
    HANDLE file;
    uint32_t fileSize;
    bool afterRestart;
    int error;
    bool damaged;
    int language;          // number of the last LanguageBlock, -1 before the first
    int bitmapCountdown;
    bool complete;
    bool previewSeen;
    uint16_t previewLanguage;
};

// Decodes and checks one record; a record that fails its check marks the
// package damaged and leaves *out empty.
void decodeChecked(Loading& load, const PackageRecordHeader& header, uint8_t** out, uint32_t* size) {
    uint32_t decoded = 0;
    load.error = readRecordPayload(load.file, header, out, &decoded);
    if (size) *size = decoded;
    if (load.error) return;
    if (checkRecord(header.type, *out, decoded) != RECORD_OK) {
        releaseBuffer(out);
        if (size) *size = 0;
        load.damaged = true;
    }
}

// Stores a record in its slot; a repeated record replaces the earlier one.
void store(Loading& load, const PackageRecordHeader& header, uint8_t** slot, uint32_t* size) {
    uint8_t* record = nullptr;
    uint32_t decoded = 0;
    decodeChecked(load, header, &record, &decoded);
    if (!record) return;
    releaseBuffer(slot);
    *slot = record;
    if (size) *size = decoded;
}

void loadAppearance(Loading& load, const PackageRecordHeader& header) {
    store(load, header, &ownPackage().appearanceBlockData, &ownPackage().appearanceBlockSize);
    uint8_t* block = ownPackage().appearanceBlockData;
    if (!block || load.error || load.damaged) return;
    uint32_t flags = getU32(block + appearance::FLAGS);
    if (!(flags & appearance::FLAG_SILENT)) return;
    if (startupState().forceWizard) putU32(block + appearance::FLAGS, flags & ~appearance::FLAG_SILENT);
    else ownPackage().silentMode = true;
}

void loadLanguageBlock(Loading& load, const PackageRecordHeader& header) {
    int i = load.language + 1;
    if (i >= MAX_LANGUAGES) { load.damaged = true; return; }
    uint8_t* block = nullptr;
    uint32_t size = 0;
    decodeChecked(load, header, &block, &size);
    if (!block) return;
    load.language = i;
    ownPackage().languageBlocks[i] = block;
    ownPackage().languageBlockSizes[i] = size;
    ownPackage().languageCount = i + 1;
    if (!allocateZeroed(PATH_CAPACITY, &ownPackage().defaultDirectories[i])) {
        load.error = MSG_OUT_OF_MEMORY;
        return;
    }
    resolveDefaultDirectory(block);
    copyTruncated(ownPackage().defaultDirectories[i], PATH_CAPACITY, startupState().destinationDir);
}

// Scope and architecture; the language blocks after it expand their folders for them.
void loadProductTarget(Loading& load, const PackageRecordHeader& header) {
    uint8_t* record = nullptr;
    uint32_t size = 0;
    decodeChecked(load, header, &record, &size);
    if (!record) return;
    // Only the fixed part is used: the registry values are not read yet.
    if (size < target::FIXED_SIZE || getU32(record + target::SCOPE) > SCOPE_EITHER ||
        getU32(record + target::ARCHITECTURE) > ARCH_X64) {
        load.damaged = true;
        releaseBuffer(&record);
        return;
    }
    uint32_t scope = getU32(record + target::SCOPE);
    ownPackage().userStartMenu = size >= target::FLAGS_END && getU32(record + target::VALUES_OFFSET) >= target::FLAGS_END &&
                                 (getU32(record + target::FLAGS) & target::FLAG_USER_START_MENU);
    ownPackage().perUser = scope == SCOPE_USER || (scope == SCOPE_EITHER && !startupState().forAllUsers &&
                                                   (startupState().forCurrentUser || !machineWritable()));
    if (getU32(record + target::ARCHITECTURE) == ARCH_X64) {
        bool wide = onWindows64();
        ownPackage().wideView = wide ? KEY_WOW64_64KEY : 0;
        ownPackage().needs64BitWindows = !wide;
    }
    releaseBuffer(&record);
}

void loadPreview(Loading& load, const PackageRecordHeader& header) {
    if (header.size < PREVIEW_RECORD_SIZE) { load.damaged = true; return; }
    uint8_t raw[PREVIEW_RECORD_SIZE];
    if (readExact(load.file, raw, sizeof raw) != 0) { load.error = 1; return; }
    ownPackage().previewMode = true;
    ownPackage().previewPage = getU16(raw);
    load.previewLanguage = getU16(raw + 2);
    load.previewSeen = true;
    load.complete = true;
}

void loadScreenSizes(Loading& load, const PackageRecordHeader& header) {
    uint8_t* table = nullptr;
    uint32_t size = 0;
    decodeChecked(load, header, &table, &size);
    if (!table) return;
    load.bitmapCountdown = chooseScreenBitmap(table, size, uint32_t(GetSystemMetrics(SM_CXSCREEN)),
                                              uint32_t(GetSystemMetrics(SM_CYSCREEN)));
    releaseBuffer(&table);
}

void loadBackgroundBitmap(Loading& load, const PackageRecordHeader& header) {
    if (load.bitmapCountdown == 0) {
        store(load, header, &ownPackage().backgroundBitmapData, &ownPackage().backgroundBitmapSize);
        load.bitmapCountdown = -1;
    } else if (load.bitmapCountdown > 0) {
        load.bitmapCountdown -= 1;
    }
}

void loadEnd(Loading& load) {
    ownPackage().lengthFieldOffset = filePosition(load.file);
    ownPackage().dataAreaStart = ownPackage().lengthFieldOffset + 4;
    uint8_t field[4];
    if (readExact(load.file, field, 4) != 0) { load.error = 1; return; }
    uint32_t length = getU32(field);
    ownVolume().volumeDataLength = length;
    ownVolume().volumeRemaining = length;
    ownVolume().bytesBeforeVolume = 0;
    bool whole = load.afterRestart ? load.fileSize == ownPackage().dataAreaStart
                                   : uint64_t(ownPackage().dataAreaStart) + length <= load.fileSize;
    load.complete = load.complete || whole;
}

// One record; false ends the loop.
bool loadRecord(Loading& load, const PackageRecordHeader& header) {
    switch (header.type) {
    case RECORD_APPEARANCE: loadAppearance(load, header); break;
    case RECORD_PANEL_IMAGES:
        if (!load.afterRestart) store(load, header, &ownPackage().panelImageListData, &ownPackage().panelImageListSize);
        break;
    case RECORD_BACKGROUND_BITMAP:
        if (!load.afterRestart) loadBackgroundBitmap(load, header);
        break;
    case RECORD_TITLE:
        store(load, header, reinterpret_cast<uint8_t**>(&ownPackage().titleText), &ownPackage().titleTextSize);
        break;
    case RECORD_ITEM_LIST:
    case RECORD_REGISTRY_LIST: {
        // A list belongs to the language block before it; without one it has no owner.
        if (load.language < 0) { load.damaged = true; break; }
        int i = load.language;
        if (header.type == RECORD_ITEM_LIST) store(load, header, &ownPackage().itemLists[i], &ownPackage().itemListSizes[i]);
        else store(load, header, &ownPackage().registryLists[i], &ownPackage().registryListSizes[i]);
        break;
    }
    case RECORD_PREVIEW: loadPreview(load, header); break;
    case RECORD_TITLE_STYLE: store(load, header, &ownPackage().titleStyleData, &ownPackage().titleStyleSize); break;
    case RECORD_LANGUAGE_BLOCK: loadLanguageBlock(load, header); break;
    case RECORD_UNINSTALLER: store(load, header, &ownPackage().uninstallerImage, &ownPackage().uninstallerImageSize); break;
    case RECORD_SOFTWARE_ENTRY: store(load, header, &ownPackage().softwareEntryData, &ownPackage().softwareEntrySize); break;
    case RECORD_PRODUCT_TARGET: loadProductTarget(load, header); break;
    case RECORD_SCREEN_SIZES:
        if (!load.afterRestart) loadScreenSizes(load, header);
        break;
    case END_RECORD: loadEnd(load); return false;
    default: break;
    }
    return load.error == 0 && !load.damaged;
}

void readRecords(Loading& load) {
    for (;;) {
        uint8_t raw[RECORD_HEADER_SIZE];
        if (readExact(load.file, raw, sizeof raw) != 0) { load.error = 1; return; }
        PackageRecordHeader header = decodeRecordHeader(raw);
        if (header.size == 0 && header.type != END_RECORD) continue;
        uint32_t at = filePosition(load.file);
        // A record reaching past the end of the file is a read failure; checking
        // it here also keeps the next position from wrapping backwards.
        if (header.type != END_RECORD && (at > load.fileSize || header.size > load.fileSize - at)) {
            load.error = 1;
            return;
        }
        if (!loadRecord(load, header)) return;
        if (seekTo(load.file, at + header.size) == INVALID_SET_FILE_POINTER) { load.error = 1; return; }
    }
}

// The head check, the first record when the package has one: the Adler-32
// of every byte from the record after it up to the data area, read before
// any record is trusted. HEAD_CHECK_ABSENT, or HEAD_CHECK_PRESENT with *end
// where the data area must begin, or HEAD_CHECK_DAMAGED.
int checkHead(HANDLE file, uint32_t fileSize, uint32_t* end) {
    uint8_t raw[RECORD_HEADER_SIZE + head_check::SIZE];
    if (readExact(file, raw, RECORD_HEADER_SIZE) != 0) return HEAD_CHECK_ABSENT;   // the walk fails there too
    PackageRecordHeader header = decodeRecordHeader(raw);
    int frame = classifyHeadCheck(header.type, header.flags, header.size);
    if (frame != HEAD_CHECK_PRESENT) return frame;
    if (readExact(file, raw, head_check::SIZE) != 0) return HEAD_CHECK_DAMAGED;
    uint32_t left = getU32(raw + head_check::LENGTH);
    uint32_t at = filePosition(file);
    if (at > fileSize || left > fileSize - at) return HEAD_CHECK_DAMAGED;
    *end = at + left;
    // The marker search's buffer is free now and large enough for big steps.
    uint32_t sum = 1;
    while (left > 0) {
        uint32_t n = left < SCAN_LIMIT ? left : SCAN_LIMIT;
        if (readExact(file, ownPackage().markerSearchBuffer, n) != 0) return HEAD_CHECK_DAMAGED;
        sum = updateAdler32(sum, ownPackage().markerSearchBuffer, n);
        left -= n;
    }
    return sum == getU32(raw + head_check::SUM) ? HEAD_CHECK_PRESENT : HEAD_CHECK_DAMAGED;
}

}  // namespace

void initPackageState() {
    ownPackage().currentLanguage = -1;
    ownPackage().previewPage = NO_PREVIEW_PAGE;
}

bool loadPackage() {
    if (startupState().unattended) ownPackage().silentMode = true;
    copyTruncated(startupState().volumePath, PATH_CAPACITY, startupState().packagePath);
    HANDLE file = openFile(startupState().volumePath, FILE_READ);
    if (file == INVALID_HANDLE_VALUE) return false;
    if (!locatePackage(file) || seekTo(file, ownPackage().recordsStart) == INVALID_SET_FILE_POINTER) {
        closeFile(file);
        return false;
    }
    Loading load = {};
    load.file = file;
    load.fileSize = fileLength(file);
    load.afterRestart = startupState().afterRestartLanguage != 0;
    load.language = -1;
    load.bitmapCountdown = -1;
    uint32_t headEnd = 0;
    int head = checkHead(file, load.fileSize, &headEnd);
    // A damaged head is still walked, for the language its message speaks
    // and whether the run is silent; nothing else of it is used.
    if (seekTo(file, ownPackage().recordsStart) != INVALID_SET_FILE_POINTER) readRecords(load);
    else load.error = 1;
    closeFile(file);
    bool headDamaged = head == HEAD_CHECK_DAMAGED || (head == HEAD_CHECK_PRESENT && ownPackage().dataAreaStart != headEnd);
    if (headDamaged) load.damaged = true;

    // A package that fails to read or decode is as damaged as one that fails
    // its checks: once a language is loaded, the user is told so in its words.
    ownPackage().languageCount = load.language + 1;
    if (load.error) load.damaged = true;
    if (!load.damaged) {
        // Records that the run cannot do without, and a preview naming a
        // language that is not there.
        bool needsAppearance = !load.afterRestart;
        if (ownPackage().languageCount == 0 || (needsAppearance && !ownPackage().appearanceBlockData) ||
            (load.previewSeen && load.previewLanguage >= ownPackage().languageCount))
            load.damaged = true;
    }
    if (ownPackage().languageCount > 0)
        selectLanguage(load.previewLanguage < ownPackage().languageCount ? load.previewLanguage : 0);
    if (load.complete && !load.damaged) return true;
    // A damaged head whose appearance block is lost cannot say that the run
    // is not silent: nobody may be there to answer.
    const char* text = getText(GROUP_MESSAGES, MSG_DAMAGED_PACKAGE);
    if (text[0] && !ownPackage().silentMode && !(headDamaged && !ownPackage().appearanceBlockData))
        showMessage(text, MB_ICONINFORMATION);
    return false;
}

void scaleAppearance(unsigned dpi) {
    unsigned from = ownPackage().layoutDpi ? ownPackage().layoutDpi : 96;
    dpi = dpi < 96 ? 96 : dpi > 288 ? 288 : dpi;
    if (dpi == from) return;
    scaleAppearanceBlock(ownPackage().appearanceBlockData, dpi, from);
    if (uint8_t* style = ownPackage().titleStyleData)
        putU32(style + title_style::TITLE_FONT, uint32_t(scaleToDpi(getI32(style + title_style::TITLE_FONT), dpi, from)));
    ownPackage().layoutDpi = dpi;
}

void freePackageData() {
    releaseBuffer(&ownPackage().panelImageListData);
    releaseBuffer(&ownPackage().backgroundBitmapData);
    releaseBuffer(&ownPackage().uninstallerImage);
    releaseBuffer(&ownPackage().softwareEntryData);
    releaseBuffer(&ownPackage().titleStyleData);
    releaseBuffer(&ownPackage().titleText);
    releaseBuffer(&ownPackage().markerSearchBuffer);
    releaseBuffer(&ownPackage().appearanceBlockData);
    ownPackage().panelImageListSize = ownPackage().backgroundBitmapSize = ownPackage().uninstallerImageSize = ownPackage().softwareEntrySize = 0;
    ownPackage().titleStyleSize = ownPackage().titleTextSize = ownPackage().appearanceBlockSize = 0;
    // All sixteen entries: a failed load may leave some beyond languageCount.
    for (int i = 0; i < MAX_LANGUAGES; ++i) {
        releaseBuffer(&ownPackage().itemLists[i]);
        releaseBuffer(&ownPackage().languageBlocks[i]);
        releaseBuffer(&ownPackage().defaultDirectories[i]);
        releaseBuffer(&ownPackage().registryLists[i]);
        ownPackage().itemListSizes[i] = ownPackage().languageBlockSizes[i] = ownPackage().registryListSizes[i] = 0;
    }
    ownPackage().languageCount = 0;
    ownPackage().currentLanguage = -1;
    ownPackage().layoutDpi = 0;
    ownPackage().currentLanguageBlock = nullptr;
    ownPackage().currentItemList = nullptr;
    ownPackage().currentItemCount = 0;
}
