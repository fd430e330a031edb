// Byte-exact builders of record payloads, streams, containers and volumes.
#include "format/writer/package_writer.h"

#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
#include <stdexcept>

#include "format/byte_order.h"
#include "format/checksum.h"
#include "format/record_checks.h"
#include "format/records.h"

namespace {

// Sizes, counts and offsets in the package are 32-bit fields, so a larger value has to throw here;
// a plain cast would wrap and leave a record that points to the wrong place. 0xFFFFFFFF itself
// still passes.
uint32_t sizeU32(size_t n) {
    if (n > 0xFFFFFFFFu) throw std::length_error("package part larger than 4 GB");
    return uint32_t(n);
}

// Lays down the 8 bytes that open a record: two 16-bit fields, then the 32-bit size. The end
// record and the head check use it directly because neither has an ordinary payload.
void appendRecordHeader(Bytes& out, uint16_t type, uint16_t flags, uint32_t size) {
    appendU16(out, type);
    appendU16(out, flags);
    appendU32(out, size);
}

// Writes 32 bytes: two 16-bit fields and seven 32-bit ones. buildAppearanceBlock computes list
// positions from control::SIZE, so a field added here must change that constant too. Negative
// coordinates keep their two's complement bits, -1 becoming 0xFFFFFFFF.
void appendControl(Bytes& out, const ControlSpec& c) {
    appendU16(out, c.kind);
    appendU16(out, c.id);
    appendU32(out, c.style);
    appendU32(out, c.exStyle);
    appendU32(out, c.controlFlags);
    appendU32(out, uint32_t(c.left));
    appendU32(out, uint32_t(c.top));
    appendU32(out, uint32_t(c.right));
    appendU32(out, uint32_t(c.bottom));
}

// A LOGFONTA of exactly 60 bytes: a given font is cut or padded to fit.
Bytes fontOrDefault(const Bytes& font, const Bytes& fallback) {
    Bytes out = font.empty() ? fallback : font;
    out.resize(appearance::LOGFONT_SIZE, 0);
    return out;
}

}  // namespace

// Both branches work alike: reserve the worst case behind the method byte, let the library
// compress into it, then cut the buffer to the length it reports. An unknown method throws.
Bytes compressStream(uint8_t method, const Bytes& plain, int level) {
    Bytes out;
    out.push_back(method);
    if (method == STREAM_ZLIB) {
        // packed goes in as the room available and comes back as the bytes used, which is why the
        // vector is resized once before the call and once after it.
        uLongf packed = compressBound(uLong(plain.size()));
        out.resize(1 + packed);
        // Level 0 is taken as "default" before zlib sees it, so zlib's own stored level 0 can't be
        // requested this way. A level that zlib doesn't know makes compress2 fail and ends in the
        // exception below.
        int rc = compress2(out.data() + 1, &packed, plain.data(), uLong(plain.size()),
                           level == 0 ? Z_DEFAULT_COMPRESSION : level);
        if (rc != Z_OK) throw std::runtime_error("zlib compression failed");
        out.resize(1 + packed);
    } else if (method == STREAM_BZIP2) {
        // The documented worst case: 1% more than the input plus 600 bytes.
        size_t bound = plain.size() + plain.size() / 100 + 601;
        // The library takes its lengths as unsigned int, so the bound is capped to that range. The
        // 601 makes up for the integer division rounding down: 250 bytes give 250 + 2 + 601 = 853,
        // where the exact bound is 852.5.
        unsigned int packed = unsigned(std::min<size_t>(bound, 0xFFFFFFFFu));
        out.resize(1 + packed);
        // Unlike the zlib branch, a level out of range is pulled into 1 to 9 rather than refused:
        // 12 becomes 9 and -3 becomes 1.
        int blockSize = level == 0 ? 9 : std::max(1, std::min(9, level));
        // libbzip2 refuses a null source even for no bytes; an empty vector may give one.
        static char nothing = 0;
        // The cast drops const only because the library's signature asks for a plain char pointer;
        // it reads the source and doesn't write to it.
        char* source = plain.empty() ? &nothing : const_cast<char*>(reinterpret_cast<const char*>(plain.data()));
        int rc = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data() + 1), &packed, source,
                                          unsigned(plain.size()), blockSize, 0, 0);
        if (rc != BZ_OK) throw std::runtime_error("bzip2 compression failed");
        out.resize(1 + packed);
    } else {
        throw std::invalid_argument("unknown stream method");
    }
    return out;
}

// The size field is written as the caller gives it and isn't compared with the payload, so the two
// may differ. encodeRecord is the variant that derives it from the data.
Bytes encodeRawRecord(uint16_t type, uint16_t flags, uint32_t sizeField, const Bytes& payload) {
    Bytes out;
    appendRecordHeader(out, type, flags, sizeField);
    appendBytes(out, payload);
    return out;
}

// For a compressed record the size field counts the whole body: the 4-byte decoded size, the
// method byte and the packed data. A 1000-byte payload that packs to 299 bytes gets 4 + 1 + 299 =
// 304 there, and 1000 as the first body field.
Bytes encodeRecord(uint16_t type, const Bytes& payload, uint8_t method, uint16_t extraFlags) {
    if (method == 0) return encodeRawRecord(type, extraFlags, sizeU32(payload.size()), payload);
    Bytes body;
    appendU32(body, sizeU32(payload.size()));
    appendBytes(body, compressStream(method, payload));
    return encodeRawRecord(type, uint16_t(extraFlags | RECORD_FLAG_COMPRESSED), sizeU32(body.size()), body);
}

// Starts from a zeroed fixed header and appends the variable parts behind it, storing each one's
// offset from the block start in its header slot. A slot left at zero means absent, which can't
// clash with a real offset because those begin at HEADER_SIZE.
Bytes buildLanguageBlock(const LanguageBlockSpec& desc) {
    Bytes out(lang::HEADER_SIZE, 0);
    out[lang::OPTIONS] = desc.options;
    putU32(out.data() + lang::WIZARD_OPTIONS, desc.wizardOptions);
    putU32(out.data() + lang::ROOT_KEY_INDEX, desc.rootKeyIndex);
    putU32(out.data() + lang::LANGUAGE_ID, desc.languageId);
    putU32(out.data() + lang::CODE_PAGE, desc.codePage);

    const std::pair<size_t, const std::string*> strings[] = {
        {lang::PRODUCT_NAME, &desc.productName},   {lang::LANGUAGE_NAME, &desc.languageName},
        {lang::REGISTRY_KEY, &desc.registryKey},   {lang::REGISTRY_VALUE, &desc.registryValue},
        {lang::DEFAULT_DIRECTORY, &desc.defaultDirectory}, {lang::INI_FILE, &desc.iniFile},
        {lang::INI_SECTION, &desc.iniSection},     {lang::INI_KEY, &desc.iniKey},
    };
    for (const auto& s : strings) {
        if (s.second->empty() && !desc.presentEmptyStrings) continue;
        // The offset must be taken before the string is appended, while out.size() is still the
        // string's start. out.data() is fetched anew each time since appending may move the
        // buffer.
        putU32(out.data() + s.first, sizeU32(out.size()));
        appendString(out, *s.second);
    }

    // An order of 12 or more pages is written without its end, for faulty fixtures.
    size_t pages = std::min(desc.pageOrder.size(), lang::PAGE_ORDER_SIZE);
    std::copy(desc.pageOrder.begin(), desc.pageOrder.begin() + long(pages), out.begin() + lang::PAGE_ORDER);
    // The end mark goes right behind the last page: an order of three pages puts it in the fourth
    // byte. The bytes after it stay zero.
    if (pages < lang::PAGE_ORDER_SIZE) out[lang::PAGE_ORDER + pages] = lang::PAGE_ORDER_END;

    // Groups past TEXT_GROUP_COUNT are dropped without an error, as the header has no offset slot
    // for them.
    for (size_t g = 0; g < desc.groups.size() && g < size_t(lang::TEXT_GROUP_COUNT); ++g) {
        // absentGroups may be shorter than groups; a group it doesn't reach counts as present. A
        // present group without texts still gets an offset and a count of 0, which differs from an
        // absent group with offset 0.
        if (g < desc.absentGroups.size() && desc.absentGroups[g]) continue;
        const auto& texts = desc.groups[g];
        if (texts.size() > 0xFFFF) throw std::length_error("text group with more than 65535 texts");
        putU32(out.data() + lang::TEXT_GROUP_OFFSETS + 4 * g, sizeU32(out.size()));
        appendU16(out, uint16_t(texts.size()));
        for (const auto& t : texts) appendString(out, t);
    }
    return out;
}

// The fields add up to the 60 bytes of a LOGFONTA: five 32-bit values, eight single bytes and 32
// bytes of face name.
Bytes buildLogFont(const std::string& face, int32_t height, int32_t weight, bool italic) {
    Bytes out;
    appendU32(out, uint32_t(height));
    appendU32(out, 0);                 // width
    appendU32(out, 0);                 // escapement
    appendU32(out, 0);                 // orientation
    appendU32(out, uint32_t(weight));
    appendU8(out, italic ? 1 : 0);
    for (int i = 0; i < 7; ++i) appendU8(out, 0);   // underline .. pitch and family
    Bytes name(32, 0);
    // At most 31 characters are copied, so the last byte of the zeroed name stays the terminator
    // even for a longer face.
    std::copy_n(face.begin(), std::min<size_t>(face.size(), 31), name.begin());
    appendBytes(out, name);
    return out;
}

Bytes buildAppearanceBlock(const AppearanceSpec& desc) {
    Bytes out(appearance::FIXED_SIZE, 0);
    // This pointer holds only until the first append, which may move the buffer. Write the fixed
    // fields through it before the buttons are added; after that the code uses patchU32, which
    // takes the vector and an offset.
    uint8_t* p = out.data();
    putU32(p + appearance::FLAGS, desc.flags);
    putU32(p + appearance::COLOUR1, desc.colour1);
    putU32(p + appearance::COLOUR2, desc.colour2);
    putU32(p + appearance::WIZARD_WIDTH, uint32_t(desc.wizardWidth));
    putU32(p + appearance::WIZARD_HEIGHT, uint32_t(desc.wizardHeight));
    putU32(p + appearance::STYLE_BITS, desc.styleBits);
    Bytes font = fontOrDefault(desc.wizardFont, buildLogFont("Arial", -11, 400));
    // The copy stays inside the fixed part because fontOrDefault returns exactly LOGFONT_SIZE
    // bytes, whatever length the caller's font had.
    std::copy(font.begin(), font.end(), out.begin() + appearance::WIZARD_FONT);
    putU32(p + appearance::BUTTON_BAR_COLOUR, desc.buttonBarColour);
    putU32(p + appearance::BUTTON_BAR_HEIGHT, uint32_t(desc.buttonBarHeight));
    putU32(p + appearance::BUTTON_COUNT, sizeU32(desc.buttons.size()));
    // Without buttons the offset stays zero instead of pointing at an empty list.
    if (!desc.buttons.empty()) {
        patchU32(out, appearance::BUTTONS_OFFSET, sizeU32(out.size()));
        for (const auto& b : desc.buttons) appendControl(out, b);
    }
    for (const auto& entry : desc.layouts) {
        int type = entry.first;
        const PageLayoutSpec& l = entry.second;
        if (type < 0 || type >= appearance::LAYOUT_COUNT) throw std::out_of_range("layout page type not 0 to 9");
        if (l.pageControls.size() > 0xFFFF || l.headerControls.size() > 0xFFFF)
            throw std::length_error("control list longer than 65535");
        size_t at = out.size();
        // The slot is chosen by page type, not by position in the list, and types not given keep
        // offset zero. If a type occurs twice, the later layout takes over the slot and the
        // earlier bytes remain in the block unreferenced.
        patchU32(out, appearance::LAYOUT_OFFSETS + 4 * size_t(type), sizeU32(at));
        appendU32(out, l.layoutFlags);
        appendU32(out, l.pageColour);
        appendU32(out, l.pageTextColour);
        appendU32(out, l.boxColour);
        appendU32(out, uint32_t(l.sideWidth));
        appendU32(out, l.sideColour);
        appendU32(out, uint32_t(l.sideImage));
        appendU32(out, uint32_t(l.headerHeight));
        appendU32(out, l.headerColour);
        appendU32(out, l.headerTextColour);
        appendU32(out, uint32_t(l.headerImage));
        appendU16(out, uint16_t(l.pageControls.size()));
        appendU16(out, uint16_t(l.headerControls.size()));
        // These two offsets count from the start of this layout, unlike the block-relative one
        // patched above. The fields up to and including them take 56 bytes, which HEAD_SIZE has to
        // match: with two page controls of 32 bytes, the header controls then begin at 56 + 64 =
        // 120.
        appendU32(out, uint32_t(layout::HEAD_SIZE));
        appendU32(out, sizeU32(layout::HEAD_SIZE + control::SIZE * l.pageControls.size()));
        for (const auto& c : l.pageControls) appendControl(out, c);
        for (const auto& c : l.headerControls) appendControl(out, c);
    }
    return out;
}

// The result has a fixed size of 72 bytes, three 32-bit fields and the 60-byte font.
Bytes buildTitleStyle(const TitleStyleSpec& desc) {
    Bytes out;
    appendU32(out, desc.shadowColour);
    appendU32(out, desc.titleColour);
    appendU32(out, desc.rightAligned);
    appendBytes(out, fontOrDefault(desc.titleFont, buildLogFont("Arial", 50, 900, true)));
    return out;
}

// The count comes first, so an empty list still gives 4 bytes; two sizes give 4 + 2 * 8 = 20.
Bytes buildScreenSizeTable(const std::vector<std::pair<uint32_t, uint32_t>>& sizes) {
    Bytes out;
    appendU32(out, sizeU32(sizes.size()));
    for (const auto& s : sizes) {
        appendU32(out, s.first);
        appendU32(out, s.second);
    }
    return out;
}

Bytes buildPreviewRecord(uint16_t pageType, uint16_t language) {
    Bytes out;
    appendU16(out, pageType);
    appendU16(out, language);
    return out;
}

// The entry table is allocated in full before any text is appended, so entry positions stay fixed
// while names and texts collect behind the table.
Bytes buildSoftwareEntry(const SoftwareEntrySpec& desc) {
    Bytes out(software::ENTRIES + software::ENTRY_SIZE * desc.values.size(), 0);
    putU32(out.data() + software::COUNT, sizeU32(desc.values.size()));
    for (size_t i = 0; i < desc.values.size(); ++i) {
        const SoftwareValueSpec& v = desc.values[i];
        size_t at = software::ENTRIES + software::ENTRY_SIZE * i;
        putU32(out.data() + at + software::KIND, v.kind);
        putU32(out.data() + at + software::NAME, sizeU32(out.size()));
        appendString(out, v.name);
        bool text = softwareValueHasText(v.kind);
        // One field serves two purposes: for kinds with a text it holds the text's offset,
        // otherwise the number itself. The kind decides, so a text given with a number kind is not
        // written.
        putU32(out.data() + at + software::DATA, text ? sizeU32(out.size()) : v.number);
        if (text) appendString(out, v.text);
    }
    return out;
}

Bytes buildProductTarget(const ProductTargetSpec& desc) {
    // The block grows by the flags field only when some flag is set, so the entry table starts at
    // one of two places. VALUES_OFFSET records which one, and every entry position below is
    // computed from first.
    size_t first = desc.flags ? target::FLAGS_END : target::FIXED_SIZE;
    Bytes out(first + target::ENTRY_SIZE * desc.values.size(), 0);
    putU32(out.data() + target::SCOPE, desc.scope);
    putU32(out.data() + target::ARCHITECTURE, desc.architecture);
    putU32(out.data() + target::VALUE_COUNT, sizeU32(desc.values.size()));
    putU32(out.data() + target::VALUES_OFFSET, uint32_t(first));
    // Written only under the condition that made room up to FLAGS_END; the two tests must stay the
    // same.
    if (desc.flags) putU32(out.data() + target::FLAGS, desc.flags);
    putU32(out.data() + target::VALUE_ENTRY_SIZE, uint32_t(target::ENTRY_SIZE));
    for (size_t i = 0; i < desc.values.size(); ++i) {
        const RegistryValueSpec& v = desc.values[i];
        size_t at = first + target::ENTRY_SIZE * i;
        putU32(out.data() + at + target::ROOT, v.root);
        putU32(out.data() + at + target::TYPE, v.type);
        putU32(out.data() + at + target::UNINSTALL, v.uninstall);
        putU32(out.data() + at + target::KEY, sizeU32(out.size()));
        appendString(out, v.key);
        putU32(out.data() + at + target::NAME, sizeU32(out.size()));
        appendString(out, v.name);
        putU32(out.data() + at + target::DATA, sizeU32(out.size()));
        // Value data is raw bytes and may contain zeros, so its length is stored next to its
        // offset. Empty data gets size 0 and an offset where the next part would start.
        putU32(out.data() + at + target::DATA_SIZE, sizeU32(v.data.size()));
        out.insert(out.end(), v.data.begin(), v.data.end());
    }
    return out;
}

Bytes buildPanelImageList(const std::vector<Bytes>& dibs) {
    Bytes out;
    appendU32(out, sizeU32(dibs.size()));
    // The whole offset table is reserved before the first image. With an empty image followed by a
    // real one, the table fills bytes 4 to 11, the first slot stays 0 and the second holds 12, so
    // later images keep their index.
    out.resize(4 + 4 * dibs.size(), 0);
    for (size_t i = 0; i < dibs.size(); ++i) {
        if (dibs[i].empty()) continue;
        patchU32(out, 4 + 4 * i, sizeU32(out.size()));
        appendBytes(out, dibs[i]);
    }
    return out;
}

Bytes buildPackedDib(int32_t width, int32_t height, uint16_t bitCount,
                     const std::vector<uint32_t>& palette, const Bytes& pixels) {
    // Given pixels are stored unchanged and aren't checked against the dimensions; only an empty
    // buffer is replaced by zero rows.
    Bytes rows = pixels;
    if (rows.empty() && width > 0 && height != 0) {
        // Rows are padded to 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12. The width
        // is widened first so the product can't overflow 32 bits.
        uint64_t stride = (uint64_t(width) * bitCount + 31) / 32 * 4;
        // A negative height marks a top-down bitmap, and its size is the row count. Widening
        // before the negation keeps the lowest 32-bit value from overflowing.
        uint64_t count = height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height);
        rows.assign(size_t(stride * count), 0);
    }
    Bytes out;
    appendU32(out, uint32_t(dib::INFO_HEADER_SIZE));
    appendU32(out, uint32_t(width));
    appendU32(out, uint32_t(height));
    appendU16(out, 1);                     // planes
    appendU16(out, bitCount);
    appendU32(out, 0);                     // BI_RGB
    appendU32(out, sizeU32(rows.size()));
    appendU32(out, 2835);                  // 72 dpi
    appendU32(out, 2835);
    appendU32(out, sizeU32(palette.size()));
    appendU32(out, 0);                     // all colours important
    for (uint32_t c : palette) appendU32(out, c);
    // biClrUsed 0 implies the full table below 16 bits.
    if (palette.empty() && bitCount <= 8) out.resize(out.size() + (size_t(4) << bitCount), 0);
    appendBytes(out, rows);
    return out;
}

Bytes buildBitmapFile(const Bytes& packedDib) {
    // Input too short for an info header has nothing to compute the offset from, so the pixel
    // offset then points at the end of the data.
    size_t pixels = packedDib.size() >= dib::INFO_HEADER_SIZE ? dibPixelOffset(packedDib.data())
                                                              : packedDib.size();
    Bytes out;
    appendU8(out, 'B');
    appendU8(out, 'M');
    appendU32(out, sizeU32(dib::FILE_HEADER_SIZE + packedDib.size()));
    appendU32(out, 0);
    appendU32(out, sizeU32(dib::FILE_HEADER_SIZE + pixels));
    appendBytes(out, packedDib);
    return out;
}

// Passes pointers into the caller's vector, which stays alive for the whole call, so both forms
// share one encoder.
Bytes buildItemList(const std::vector<ItemSpec>& items) {
    std::vector<const ItemSpec*> each;
    for (const ItemSpec& it : items) each.push_back(&it);
    return buildItemListOf(each);
}

// Entries vary in length: 30 fixed bytes, 20 more for version and language, 24 more for times,
// then strings and padding. Each begins with its own total size, counted from that size field.
Bytes buildItemListOf(const std::vector<const ItemSpec*>& items) {
    Bytes out;
    appendU32(out, sizeU32(items.size()));
    for (const ItemSpec* each : items) {
        const ItemSpec& it = *each;
        size_t at = out.size();
        appendU16(out, 0);                 // entrySize, patched below
        appendU16(out, it.status);
        appendU16(out, it.iconIndex);
        appendU32(out, it.dataOffset);
        appendU32(out, it.packedSize);
        appendU32(out, it.fileSize);
        appendU32(out, it.checksum);
        appendU32(out, it.flags);
        appendU32(out, it.destinationKind);
        // Either flag brings in the whole group of five fields, so a language check alone also
        // writes the version numbers.
        if (it.flags & (ITEM_CHECK_VERSION | ITEM_CHECK_LANGUAGE)) {
            appendU32(out, it.versionMS);
            appendU32(out, it.versionLS);
            appendU32(out, 0);
            appendU32(out, 0);
            appendU32(out, it.languageId);
        }
        if (it.flags & ITEM_SET_TIMES)
            for (uint32_t t : it.times) appendU32(out, t);
        size_t strings = item::BASE_STRING_COUNT + (it.destinationKind == DEST_CUSTOM ? 1 : 0);
        // The count is at least the base number, one more for DEST_CUSTOM, and more if the caller
        // gives more, but never above 10: twelve strings are cut to ten without an error.
        strings = std::min<size_t>(std::max(strings, it.strings.size()), 10);
        for (size_t s = 0; s < strings; ++s) appendString(out, s < it.strings.size() ? it.strings[s] : "");
        out.resize(out.size() + it.extraBytes, 0);
        size_t entrySize = out.size() - at;
        if (entrySize > 0xFFFF) throw std::length_error("item entry larger than 65535 bytes");
        // Filled in last because the size is known only now; it is addressed by offset since the
        // appends may have moved the buffer.
        putU16(out.data() + at, uint16_t(entrySize));
    }
    return out;
}

// The offset counts from the start of the data area, not of the package, and runs on across
// volumes. packedSize includes the method byte, while the checksum covers the plain bytes. The
// size checks run before the append, so if one throws the data area is unchanged.
DataStream PackageBuilder::addData(const Bytes& plain, uint8_t method, int level) {
    Bytes stream = compressStream(method, plain, level);
    DataStream where{sizeU32(data_.size()), sizeU32(stream.size()), sizeU32(plain.size()),
                     updateChecksum(0, plain.data(), plain.size())};
    appendBytes(data_, stream);
    return where;
}

namespace {

Bytes packageHead(const Bytes& runtime, size_t minimumRuntimeSize, const Bytes& records, uint32_t dataLength,
                  bool headCheck) {
    Bytes out = runtime;
    // Only ever pads: a runtime already longer than the minimum is kept whole, and the marker
    // follows directly behind it.
    if (out.size() < minimumRuntimeSize) out.resize(minimumRuntimeSize, 0);
    out.insert(out.end(), PACKAGE_MARKER, PACKAGE_MARKER + PACKAGE_MARKER_SIZE);
    appendBytes(out, sealedRecords(records, dataLength, headCheck));
    return out;
}

}  // namespace

Bytes sealedRecords(const Bytes& records, uint32_t dataLength, bool headCheck) {
    Bytes covered = records;
    // The data length appears twice, in the end record's size field and again as the 32-bit value
    // after it.
    appendRecordHeader(covered, END_RECORD, 0, dataLength);
    appendU32(covered, dataLength);
    if (!headCheck) return covered;
    Bytes out;
    appendRecordHeader(out, RECORD_HEAD_CHECK, 0, head_check::SIZE);
    appendU32(out, sizeU32(covered.size()));
    // The inner call with a null buffer yields Adler-32's starting value. The sum and the length
    // before it cover the records, the end record and the data length, but not the head check
    // itself.
    appendU32(out, uint32_t(adler32(adler32(0, nullptr, 0), covered.data(), uInt(covered.size()))));
    appendBytes(out, covered);
    return out;
}

Bytes PackageBuilder::finish(const Bytes& runtime, size_t minimumRuntimeSize) const {
    Bytes out = packageHead(runtime, minimumRuntimeSize, records_, dataSize(), headCheck_);
    appendBytes(out, data_);
    return out;
}

std::vector<Bytes> PackageBuilder::finishVolumes(const Bytes& runtime, const std::vector<uint32_t>& volumeSizes,
                                                 size_t minimumRuntimeSize) const {
    size_t first = volumeSizes.empty() ? data_.size() : std::min<size_t>(volumeSizes[0], data_.size());
    std::vector<Bytes> volumes;
    // The head states only the first volume's share of the data, which is also exactly what is
    // appended to it on the next line.
    volumes.push_back(packageHead(runtime, minimumRuntimeSize, records_, uint32_t(first), headCheck_));
    volumes[0].insert(volumes[0].end(), data_.begin(), data_.begin() + long(first));

    size_t at = first;
    // Advances at by reference, so each later call sees what is left and the subtraction in its
    // argument can't go below zero.
    auto addVolume = [&](size_t length) {
        Bytes v;
        appendU32(v, uint32_t(length));
        v.insert(v.end(), data_.begin() + long(at), data_.begin() + long(at + length));
        volumes.push_back(std::move(v));
        at += length;
    };
    // With 200 data bytes and sizes {100, 50}, volume 0 holds 100, this loop adds one of 50, and
    // the line below adds the remaining 50. Entries left over once the data is used up still give
    // volumes, holding just a zero length.
    for (size_t i = 1; i < volumeSizes.size(); ++i) addVolume(std::min<size_t>(volumeSizes[i], data_.size() - at));
    if (at < data_.size()) addVolume(data_.size() - at);
    return volumes;
}

// A dot counts only inside the last path component: "a.b/setup" becomes "a.b/setup.D01", while
// "setup.exe" becomes "setup.D01". Numbers are padded to two digits but not cut, so volume 100
// ends in ".D100".
std::string volumeFileName(const std::string& packagePath, int volume) {
    size_t nameStart = packagePath.find_last_of("\\/");
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    size_t dot = packagePath.find_last_of('.');
    std::string base = dot != std::string::npos && dot >= nameStart ? packagePath.substr(0, dot) : packagePath;
    std::string number = std::to_string(volume);
    if (number.size() < 2) number.insert(0, 2 - number.size(), '0');
    return base + ".D" + number;
}

// Texts are told apart by position alone, so the order must stay. Some entries consist of several
// adjacent literals without a comma between them; adding one would shift every text after it.
std::vector<std::string> defaultMessageTexts(const std::string& title) {
    return {
        title,
        "Please select a directory",
        "Directory name:",
        "Drives",
        "Checking...",
        "Invalid directory.",
        "The destination directory doesn't exist. Do you want it to be created?",
        "One or more files are write-protected. Do you want to overwrite them anyway?",
        "The product cannot be installed for the following reason:",
        "The access to the following file is denied:\n%s",
        "Cannot install the following file because it's in use:\n\n%s.",
        "There is not enough disk space in the target directory. Do you want to try anyway?",
        "Out of memory!",
        "You are currently in the process of installing components.\nIf you exit now, these components "
        "will not be installed correctly.\n\nAre you sure you want to cancel?",
        "Install has not completed. Are you sure you want to exit?",
        "The Install wizard did not complete the installation successfully.",
        "Cannot open the following file:\n%s",
        "Cannot create the following file:\n%s",
        "File corrupt or unreadable:\n%s",
        "Cannot write to the following file:\n%s",
        "Disk full!",
        "CRC error - cannot install the following file:\n%s",
        "The access to the following file is denied:\n%s",
        "successfully updated",
        "successfully removed",
        "successfully installed",
        "cannot remove, denied access",
        "error - cannot replace, denied access",
        "Please insert disk number %d.",
        "%s\n\nThis file exists and is a more recent version than the file to install.\n\n"
        "Do you want to overwrite the installed version anyway?",
        "%s\n\nThis file exists and is a different language than the file to install.\n\n"
        "Do you want to overwrite the installed version anyway?",
        "This file contains invalid data.",
        "Data error in the following file:\n%s\n\nDo you want to continue anyway?",
    };
}

// Also identified by position. The ampersand marks the access key in Windows button captions.
std::vector<std::string> defaultButtonTexts() {
    return {"< &Back", "&Next >", "E&xit", "&Start", "OK", "&Cancel", "&Restart"};
}
