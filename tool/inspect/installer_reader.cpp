// Reader of existing installers.
#include "tool/inspect/installer_reader.h"

#include <bzlib.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "format/byte_order.h"
#include "format/checksum.h"
#include "format/package_marker.h"
#include "format/record_checks.h"
#include "format/records.h"
#include "format/writer/package_writer.h"
#include "tool/platform/errors.h"
#include "tool/platform/file_util.h"
#include "tool/compress/lzma_stream.h"

namespace {

// Decoded records beyond this are refused: no record the runtime reads comes near it.
constexpr uint32_t MAX_RECORD = 256u << 20;
// Bytes handled per step, 64 KiB, both for reads from the file and for decoder output.
constexpr size_t CHUNK = 1 << 16;

// The decoded bytes grow with what the stream gives, up to decodedSize and one
// chunk more: a hostile size field alone never makes the tool allocate.
bool decodeBuffer(uint8_t method, const uint8_t* in, size_t n, uint32_t decodedSize, Bytes& out, std::string& error) {
    Bytes chunk(CHUNK);
    if (method == STREAM_ZLIB) {
        z_stream s{};
        if (inflateInit(&s) != Z_OK) { error = "zlib cannot start"; return false; }
        s.next_in = const_cast<Bytef*>(in);
        s.avail_in = uInt(n);
        int rc;
        // Input that stops early makes inflate return Z_BUF_ERROR once it can make no progress,
        // which ends the loop. The size test stops a stream that gives more than it declared.
        do {
            s.next_out = chunk.data();
            s.avail_out = uInt(chunk.size());
            rc = inflate(&s, Z_NO_FLUSH);
            out.insert(out.end(), chunk.data(), s.next_out);
        } while (rc == Z_OK && out.size() <= decodedSize);
        inflateEnd(&s);
        // Both tests are needed: the stream must reach its own end mark, and its bytes must match
        // the declared size exactly.
        bool ok = rc == Z_STREAM_END && out.size() == decodedSize;
        if (!ok) error = rc == Z_STREAM_END && out.size() < decodedSize ? "stream shorter than its decoded size"
                                                                        : "zlib data error or size mismatch";
        return ok;
    }
    if (method == STREAM_BZIP2) {
        bz_stream s{};
        if (BZ2_bzDecompressInit(&s, 0, 0) != BZ_OK) { error = "bzip2 cannot start"; return false; }
        s.next_in = const_cast<char*>(reinterpret_cast<const char*>(in));
        s.avail_in = unsigned(n);
        int rc;
        // BZ2_bzDecompress returns BZ_OK even when it has no input left to work on, so the return
        // code alone would keep this loop running forever on a cut stream; a chunk not filled is
        // the sign to stop.
        do {
            s.next_out = reinterpret_cast<char*>(chunk.data());
            s.avail_out = unsigned(chunk.size());
            rc = BZ2_bzDecompress(&s);
            out.insert(out.end(), chunk.data(), reinterpret_cast<uint8_t*>(s.next_out));
            // BZ_OK with room left over: the input ended before the stream did.
        } while (rc == BZ_OK && out.size() <= decodedSize && s.avail_out == 0);
        BZ2_bzDecompressEnd(&s);
        if (rc != BZ_STREAM_END || out.size() != decodedSize) { error = "bzip2 data error or size mismatch"; return false; }
        return true;
    }
    if (method == STREAM_LZMA) {
        size_t at = 0;
        // Hands out the input piece by piece and keeps its place in at. It does not compare count
        // with n itself; n goes to decodeLzmaStream as the input length.
        auto read = [&](uint8_t* buffer, size_t count, std::string&) {
            std::copy(in + at, in + at + count, buffer);
            at += count;
            return true;
        };
        bool over = false;
        // A piece that would pass decodedSize is dropped whole and noted in over, so out never
        // grows past the declared size.
        auto sink = [&](const uint8_t* p, size_t count) {
            if (out.size() + count > decodedSize) over = true;
            else out.insert(out.end(), p, p + count);
        };
        if (!decodeLzmaStream(read, n, sink, error)) return false;
        // The size alone would not do: with decodedSize 100 and pieces of 100 and 20 bytes, out
        // holds exactly 100 and only over tells that the stream was longer.
        if (over || out.size() != decodedSize) { error = "lzma size mismatch"; return false; }
        return true;
    }
    error = "unknown stream method " + std::to_string(method);
    return false;
}

}  // namespace

std::string recordTypeName(uint16_t type) {
    switch (type) {
    case RECORD_APPEARANCE: return "AppearanceBlock";
    case RECORD_PANEL_IMAGES: return "PanelImageList";
    case RECORD_BACKGROUND_BITMAP: return "BackgroundBitmap";
    case RECORD_TITLE: return "Title";
    case RECORD_ITEM_LIST: return "ItemList";
    case RECORD_PREVIEW: return "PreviewRecord";
    case RECORD_TITLE_STYLE: return "TitleStyle";
    case RECORD_LANGUAGE_BLOCK: return "LanguageBlock";
    case RECORD_UNINSTALLER: return "Uninstaller";
    case RECORD_SCREEN_SIZES: return "ScreenSizeTable";
    case RECORD_REGISTRY_LIST: return "RegistryEntryList";
    case RECORD_HEAD_CHECK: return "HeadCheck";
    case RECORD_SOFTWARE_ENTRY: return "SoftwareEntry";
    case RECORD_PRODUCT_TARGET: return "ProductTarget";
    case END_RECORD: return "End";
    default: return "unknown";
    }
}

// The check value indexes the table directly, so the names must keep the order of the constants
// from RECORD_OK to RECORD_BAD_VALUE. A value outside that range gives "?".
std::string recordCheckName(int check) {
    static const char* const names[] = {"ok", "too short", "bad offset", "bad string", "bad count", "bad DIB", "bad value"};
    return check >= RECORD_OK && check <= RECORD_BAD_VALUE ? names[check] : "?";
}

// Returns the first record of the type in file order, or null. The pointer goes into the records
// vector and holds only while that vector is not changed.
const RecordInfo* Installer::find(uint16_t type) const {
    for (const RecordInfo& r : records)
        if (r.type == type) return &r;
    return nullptr;
}

namespace {

// The runtime's own search: the first marker in the bytes it scans.
uint64_t findMarker(const std::string& path, uint64_t fileSize) {
    // A file shorter than the scan range is read whole, so the read below never asks for bytes
    // past its end.
    size_t window = size_t(std::min<uint64_t>(fileSize, SCAN_START + SCAN_LIMIT));
    Bytes head(window);
    if (!readFileRange(path, 0, window, head.data())) throw ToolError(EXIT_INPUT, path + ": cannot read");
    long marker = findPackageMarker(head.data(), window, 0);
    if (marker < 0) throw ToolError(EXIT_DAMAGED, path + ": no Pavo package (no marker within the first 200,000 bytes)");
    return uint64_t(marker);
}

// The payload as the runtime sees it: stored, or decoded by its method. A
// preview record is read raw, whatever its flags say.
void decodePayload(RecordInfo& r, Bytes raw) {
    if (r.type == RECORD_PREVIEW || !(r.flags & RECORD_FLAG_COMPRESSED)) {
        r.payload = std::move(raw);
        r.decoded = true;
    } else if (raw.size() < 5) {
        r.error = "compressed record shorter than its size field and method";
    } else {
        uint32_t decodedSize = getU32(raw.data());
        r.method = raw[4];
        // Tested before decoding starts. Like the other failures here it is kept in r.error and
        // not thrown, so the walk goes on and the remaining records can still be shown.
        if (decodedSize > MAX_RECORD) {
            r.error = "decoded size " + std::to_string(decodedSize) + " is implausible";
        } else {
            r.decoded = decodeBuffer(r.method, raw.data() + 5, raw.size() - 5, decodedSize, r.payload, r.error);
        }
    }
    // The check runs only on a decoded payload, so r.check says nothing about a record whose
    // decoded is false; readers of it have to test both.
    if (r.decoded) r.check = checkAnyRecord(r.type, r.payload.data(), r.payload.size());
}

// Walks the records from the marker to the end record and its data-area length.
void readRecords(Installer& in) {
    const std::string& path = in.path;
    uint64_t at = in.markerOffset + PACKAGE_MARKER_SIZE;
    for (;;) {
        uint8_t h[RECORD_HEADER_SIZE];
        if (at + RECORD_HEADER_SIZE > in.fileSize || !readFileRange(path, at, RECORD_HEADER_SIZE, h))
            throw ToolError(EXIT_DAMAGED, path + ": the record chain ends without an end record");
        PackageRecordHeader header = decodeRecordHeader(h);
        RecordInfo r;
        r.offset = at;
        r.type = header.type;
        r.flags = header.flags;
        r.storedSize = header.size;
        // From here at points to the payload, or for the end record to the data-area length that
        // follows its header.
        at += RECORD_HEADER_SIZE;
        if (header.type == END_RECORD) {
            in.hasEnd = true;
            // Kept for two later uses: readInstaller compares the head check's end with it, and
            // DataArea starts the first volume's data four bytes after it.
            in.lengthFieldOffset = at;
            uint8_t len[4];
            if (at + 4 > in.fileSize || !readFileRange(path, at, 4, len))
                throw ToolError(EXIT_DAMAGED, path + ": the data-area length is missing");
            in.firstVolumeData = getU32(len);
            in.records.push_back(r);
            return;
        }
        // An empty record has no payload to step over and is not added to in.records.
        if (header.size == 0) continue;
        // Comes before the buffer is allocated, so a false size can claim no more memory than the
        // file has bytes. It also means that a failed read below is a reading error and not a
        // short file.
        if (at + header.size > in.fileSize) throw ToolError(EXIT_DAMAGED, path + ": a record runs past the end of the file");
        Bytes raw(header.size);
        if (!readFileRange(path, at, header.size, raw.data())) throw ToolError(EXIT_INPUT, path + ": cannot read");
        at += header.size;
        decodePayload(r, std::move(raw));
        in.records.push_back(std::move(r));
    }
}

// The runtime's first test: the head check, when the package has one, over
// everything from the record after it to the data area. A package of an
// older tool has none; a damaged head is refused before any record is read.
void checkHead(Installer& in) {
    uint64_t at = in.markerOffset + PACKAGE_MARKER_SIZE;
    uint8_t h[RECORD_HEADER_SIZE + head_check::SIZE];
    // A file too short for even one header is let through here; readRecords meets the same
    // condition and reports the broken chain.
    if (at + RECORD_HEADER_SIZE > in.fileSize || !readFileRange(in.path, at, RECORD_HEADER_SIZE, h)) return;
    PackageRecordHeader header = decodeRecordHeader(h);
    int frame = classifyHeadCheck(header.type, header.flags, header.size);
    // Without a head check headCheckEnd is not set here, and readInstaller then skips its
    // comparison.
    if (frame == HEAD_CHECK_ABSENT) return;
    const std::string damaged = in.path + ": the header records are damaged (their head check does not match)";
    if (frame == HEAD_CHECK_DAMAGED || at + sizeof h > in.fileSize || !readFileRange(in.path, at, sizeof h, h))
        throw ToolError(EXIT_DAMAGED, damaged);
    // The covered length counts from the first byte after the check record, where at stands after
    // the next line.
    uint64_t left = getU32(h + RECORD_HEADER_SIZE + head_check::LENGTH);
    at += sizeof h;
    // Written as a subtraction because at is already known to lie within the file: with 400 bytes
    // left, a length of 500 is refused before anything is summed.
    if (left > in.fileSize - at) throw ToolError(EXIT_DAMAGED, damaged);
    // This call gives Adler-32 its starting value; the loop then feeds the sum chunk by chunk,
    // with the same result as one pass over the whole range.
    uLong sum = adler32(0, nullptr, 0);
    Bytes chunk(CHUNK);
    for (; left > 0;) {
        size_t n = size_t(std::min<uint64_t>(left, CHUNK));
        if (!readFileRange(in.path, at, n, chunk.data())) throw ToolError(EXIT_INPUT, in.path + ": cannot read");
        sum = adler32(sum, chunk.data(), uInt(n));
        at += n;
        left -= n;
    }
    if (sum != getU32(h + RECORD_HEADER_SIZE + head_check::SUM)) throw ToolError(EXIT_DAMAGED, damaged);
    // Where the covered bytes stop. readInstaller later requires this to be the end of the
    // data-area length field, so a check that covers too little or too much is refused.
    in.headCheckEnd = at;
}

// Lists belong to the language block before them.
void groupLanguages(Installer& in) {
    // The views keep pointers into in.records, so this must run after the last record is added.
    // Moving the vector leaves its elements in place, but a copy of the Installer would still
    // point into the records of its source.
    for (const RecordInfo& r : in.records) {
        if (r.type == RECORD_LANGUAGE_BLOCK) in.languages.push_back(LanguageView{&r, nullptr, nullptr, {}});
        // Lists that come before the first language block have no owner and are passed over.
        if (in.languages.empty()) continue;
        // When a language has several lists of one type, the last one wins.
        if (r.type == RECORD_ITEM_LIST) in.languages.back().items = &r;
        if (r.type == RECORD_REGISTRY_LIST) in.languages.back().registry = &r;
    }
    for (LanguageView& l : in.languages) {
        // parseItemList reads by offset and relies on the check, so a list that failed it leaves
        // itemList empty.
        if (l.items && l.items->decoded && l.items->check == RECORD_OK) l.itemList = parseItemList(l.items->payload);
        const Bytes& b = l.block->payload;
        // The size is tested before the code page field is read. Only 65001, UTF-8, is taken over;
        // with another value the view keeps its default.
        if (l.block->decoded && b.size() >= lang::HEADER_SIZE && getU32(b.data() + lang::CODE_PAGE) == 65001)
            l.codePage = 65001;
    }
    // Text that belongs to no language is given the first language's code page; with no language
    // at all the default stays.
    if (!in.languages.empty()) in.codePage = in.languages[0].codePage;
}

}  // namespace

// The order is fixed: the marker gives the place of the head check, the head check comes before
// the records are trusted, and the languages are grouped once the records are complete. Failures
// leave as ToolError, with EXIT_INPUT for a file that cannot be read and EXIT_DAMAGED for wrong
// contents.
Installer readInstaller(const std::string& path) {
    Installer in;
    in.path = path;
    if (!fileSize(path, in.fileSize)) throw ToolError(EXIT_INPUT, path + ": cannot read");
    in.markerOffset = findMarker(path, in.fileSize);
    checkHead(in);
    readRecords(in);
    // The check covers exactly the head: its records end where it said.
    if (in.headCheckEnd && in.headCheckEnd != in.lengthFieldOffset + 4)
        throw ToolError(EXIT_DAMAGED, path + ": the header records are damaged (their head check does not match)");
    groupLanguages(in);
    return in;
}

// Expects a list that passed its check: past the count, fields are read straight from the bytes
// without a test against the list's end.
std::vector<ItemView> parseItemList(const Bytes& list) {
    std::vector<ItemView> out;
    ByteCursor c = makeCursor(list.data(), list.size());
    uint32_t count = readU32(c);
    // Entries start right after the four-byte count.
    size_t at = 4;
    for (uint32_t i = 0; i < count && !c.bad; ++i) {
        const uint8_t* e = list.data() + at;
        ItemView v;
        v.entrySize = getU16(e + item::ENTRY_SIZE);
        v.status = getU16(e + item::STATUS);
        v.iconIndex = getU16(e + item::ICON_INDEX);
        v.dataOffset = getU32(e + item::DATA_OFFSET);
        v.packedSize = getU32(e + item::PACKED_SIZE);
        v.fileSize = getU32(e + item::FILE_SIZE);
        v.checksum = getU32(e + item::CHECKSUM);
        v.flags = getU32(e + item::FLAGS);
        v.destinationKind = getU32(e + item::DESTINATION_KIND);
        // The optional parts follow the fixed fields in a set order: version stamp, file times,
        // strings. pos moves only past the parts whose flags are set, so swapping these steps
        // would misread whatever comes after.
        size_t pos = item::FIXED_SIZE;
        if (v.flags & (ITEM_CHECK_VERSION | ITEM_CHECK_LANGUAGE)) {
            v.hasVersion = true;
            // Of these five words itemJson shows the first two as the version and the low half of
            // the last as the language id.
            for (int k = 0; k < 5; ++k) v.version[k] = getU32(e + pos + 4 * size_t(k));
            pos += item::VERSION_STAMP_SIZE;
        }
        if (v.flags & ITEM_SET_TIMES) {
            v.hasTimes = true;
            // Each time is 64 bits with the low word first; the cast before the shift keeps the
            // high word from being lost in 32-bit arithmetic.
            for (int k = 0; k < 3; ++k) v.times[k] = getU32(e + pos + 8 * size_t(k)) | uint64_t(getU32(e + pos + 8 * size_t(k) + 4)) << 32;
            pos += item::FILE_TIMES_SIZE;
        }
        // A custom destination adds one string at the end, its folder.
        int strings = item::BASE_STRING_COUNT + (v.destinationKind == DEST_CUSTOM ? 1 : 0);
        // checkItemList guaranteed every string ends inside the entry.
        for (int s = 0; s < strings; ++s) {
            const char* text = reinterpret_cast<const char*>(e + pos);
            size_t n = strnlen(text, v.entrySize - pos);
            v.strings.emplace_back(text, n);
            // The extra one steps over the terminating zero, so an empty string still takes a
            // byte: "abc" at pos 60 puts the next string at 64.
            pos += n + 1;
        }
        out.push_back(v);
        // Moves by the stored entry size and not by pos, so bytes after the last string are
        // skipped and the next entry starts where this one says it ends.
        at += v.entrySize;
    }
    return out;
}

// The installer itself is volume 0, and its data follows the length field that readRecords found.
// Further volumes are added only when an offset needs them.
DataArea::DataArea(const Installer& installer) : installer_(installer) {
    volumes_.push_back(Volume{installer.path, installer.lengthFieldOffset + 4, installer.firstVolumeData});
}

// Adds volumes in order until the one at index is known. A further volume is a file of its own
// that starts with a four-byte data length, so its data begins at 4.
bool DataArea::openVolume(size_t index, std::string& error) {
    while (volumes_.size() <= index) {
        if (ended_) { error = "the data area ends before this offset"; return false; }
        std::string name = volumeFileName(installer_.path, int(volumes_.size()));
        uint8_t len[4];
        uint64_t size = 0;
        if (!fileSize(name, size) || size < 4 || !readFileRange(name, 0, 4, len)) {
            // Remembered so that later calls do not look for the file again. The first failure
            // names the missing volume; the ones after it report that the data area has ended.
            ended_ = true;
            missing_ = name;
            error = "volume " + name + " is missing";
            return false;
        }
        volumes_.push_back(Volume{name, 4, getU32(len)});
    }
    return true;
}

// Treats all volumes as one run of bytes and splits a read where it crosses from one to the next.
// With volumes of 1000 and 500 bytes, 200 bytes at 900 become 100 at 900 of the first and 100 at 0
// of the second. On failure out may be partly filled; a read of 0 bytes succeeds without opening
// anything.
bool DataArea::read(uint64_t offset, uint8_t* out, size_t n, std::string& error) {
    uint64_t before = 0;
    for (size_t v = 0; n > 0; ++v) {
        if (!openVolume(v, error)) return false;
        // This reference is taken after openVolume, which may grow the vector and move its
        // elements, and is not used past this round.
        const Volume& vol = volumes_[v];
        if (offset < before + vol.length) {
            uint64_t inside = offset - before;
            size_t take = size_t(std::min<uint64_t>(n, vol.length - inside));
            uint64_t fileSz = 0;
            // The length field is not enough: a cut file can be shorter than it claims, and this
            // gives that case its own message.
            if (!fileSize(vol.path, fileSz) || vol.dataStart + inside + take > fileSz) {
                error = vol.path + " is shorter than its data length";
                return false;
            }
            if (!readFileRange(vol.path, vol.dataStart + inside, take, out)) {
                error = "cannot read " + vol.path;
                return false;
            }
            out += take;
            n -= take;
            offset += take;
        }
        // before is the data-area offset at which the next volume starts. It advances whether or
        // not this volume held any of the wanted bytes.
        before += vol.length;
    }
    return true;
}

uint64_t DataArea::knownLength() {
    std::string ignored;
    // Opens volumes until one is missing, so the sum covers only those present without a gap: if
    // the third volume is absent, a fourth is not counted.
    for (size_t v = 0; openVolume(v, ignored); ++v) {}
    uint64_t total = 0;
    for (const Volume& v : volumes_) total += v.length;
    return total;
}

std::vector<std::pair<std::string, uint32_t>> DataArea::volumes() {
    // Called for its effect of opening every volume that can be found; without it the list would
    // hold only those that reads had needed so far.
    knownLength();
    std::vector<std::pair<std::string, uint32_t>> out;
    for (const Volume& v : volumes_) out.emplace_back(v.path, v.length);
    return out;
}

namespace {

// Blocks beyond this are refused: pavo's are at most 1 GiB.
constexpr uint64_t SOLID_LIMIT = 1ull << 30;

// Unpacks a whole solid block into s: after the method byte come a member count, one size per
// member, the packed size of the inner stream and that stream. With 3 members the table is 16
// bytes, so the inner stream starts at offset + 21.
bool decodeSolid(DataArea& area, uint64_t offset, DataArea::Solid& s) {
    s = DataArea::Solid();
    // Set before anything can fail, so that a failed block is remembered with its error and not
    // decoded again for each of its members.
    s.offset = offset;
    uint8_t word[4];
    if (!area.read(offset + 1, word, 4, s.error)) return false;
    uint32_t count = getU32(word);
    // The bound keeps the table below to 4 MiB and four bytes at most.
    if (count == 0 || count > (1u << 20)) { s.error = "solid block of " + std::to_string(count) + " members"; return false; }
    Bytes table(size_t(count) * 4 + 4);
    if (!area.read(offset + 5, table.data(), table.size(), s.error)) return false;
    uint64_t total = 0;
    // The sum is 64 bits wide, and 2^20 sizes of 32 bits cannot overflow it.
    for (uint32_t i = 0; i < count; ++i) total += s.sizes.emplace_back(getU32(table.data() + 4 * i));
    if (total > SOLID_LIMIT) { s.error = "solid block larger than 1 GiB"; return false; }
    uint32_t inner = getU32(table.data() + 4 * count);
    uint64_t size;
    uint32_t sum;
    bool over = false;
    // Bytes beyond the members' total are dropped and noted in over, which holds memory to the
    // total already tested against the limit.
    auto sink = [&](const uint8_t* p, size_t n) {
        if (s.bytes.size() + n > total) over = true;
        else s.bytes.insert(s.bytes.end(), p, p + n);
    };
    if (!decodeDataStream(area, offset + 5 + table.size(), inner, sink, size, sum, s.error)) return false;
    if (over || s.bytes.size() != total) { s.error = "solid block decodes to another size than its members'"; return false; }
    s.ok = true;
    return true;
}

}  // namespace

// Decodes the stream at offset and hands its bytes to sink, counting size and checksum on the way.
// Ordinarily packedSize counts the stored bytes including the method byte; for a solid block it is
// where the member starts in the decoded block. The sink may already have received data when false
// is returned, so the caller has to discard it then.
bool decodeDataStream(DataArea& area, uint64_t offset, uint32_t packedSize,
                      const std::function<void(const uint8_t*, size_t)>& sink, uint64_t& size, uint32_t& checksum,
                      std::string& error) {
    size = 0;
    checksum = 0;
    uint8_t method = 0;
    if (!area.read(offset, &method, 1, error)) return false;
    if (method == STREAM_SOLID) {
        DataArea::Solid& s = area.solid;
        // The last solid block stays in area.solid, so members taken one after another cost a
        // single decode. Going back and forth between two blocks decodes again at each change.
        if (s.offset != offset) decodeSolid(area, offset, s);
        if (!s.ok) { error = s.error; return false; }
        uint64_t at = 0;
        for (uint32_t member : s.sizes) {
            // Members lie end to end: with sizes 10, 20 and 5, a packedSize of 30 picks the third
            // and gives size 5. A value that is no member's start, such as 15, ends in the error
            // below.
            if (at == packedSize) {
                size = member;
                checksum = updateChecksum(0, s.bytes.data() + at, member);
                sink(s.bytes.data() + at, member);
                return true;
            }
            at += member;
        }
        error = "no member of its solid block starts at " + std::to_string(packedSize);
        return false;
    }
    // Has to come after the solid case, where 0 is a valid value and means the first member.
    if (packedSize == 0) { error = "empty stream (no method byte)"; return false; }
    // A lone method byte stands for an empty file: size and checksum stay 0 and no decoder is
    // started, whichever method it names.
    if (packedSize == 1) return true;
    Bytes in(CHUNK), out(CHUNK);
    uint64_t at = offset + 1, left = packedSize - 1;
    auto emit = [&](size_t n) {
        if (!n) return;
        checksum = updateChecksum(checksum, out.data(), n);
        size += n;
        sink(out.data(), n);
    };
    if (method == STREAM_ZLIB) {
        z_stream s{};
        inflateInit(&s);
        int rc = Z_OK;
        while (rc != Z_STREAM_END) {
            // New input is read only once the decoder has used up the last chunk. If none is left
            // and the end mark has not come, the stream was cut short.
            if (s.avail_in == 0) {
                if (left == 0) { inflateEnd(&s); error = "stream ends before its zlib end"; return false; }
                size_t n = size_t(std::min<uint64_t>(left, CHUNK));
                if (!area.read(at, in.data(), n, error)) { inflateEnd(&s); return false; }
                at += n;
                left -= n;
                s.next_in = in.data();
                s.avail_in = uInt(n);
            }
            s.next_out = out.data();
            s.avail_out = uInt(out.size());
            rc = inflate(&s, Z_NO_FLUSH);
            // Z_BUF_ERROR only means that no progress was possible with the present buffers; the
            // loop then refills the input or fails there because nothing is left.
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
                inflateEnd(&s);
                error = std::string("zlib: ") + (s.msg ? s.msg : "data error");
                return false;
            }
            emit(out.size() - s.avail_out);
        }
        inflateEnd(&s);
        return true;
    }
    if (method == STREAM_LZMA) {
        // Advances only at; left stays as it was and is passed on as the number of packed bytes to
        // decode.
        auto next = [&](uint8_t* buffer, size_t n, std::string& why) {
            if (!area.read(at, buffer, n, why)) return false;
            at += n;
            return true;
        };
        auto take = [&](const uint8_t* data, size_t n) {
            checksum = updateChecksum(checksum, data, n);
            size += n;
            sink(data, n);
        };
        return decodeLzmaStream(next, left, take, error);
    }
    if (method == STREAM_BZIP2) {
        bz_stream s{};
        if (BZ2_bzDecompressInit(&s, 0, 0) != BZ_OK) { error = "bzip2 cannot start"; return false; }
        int rc = BZ_OK;
        while (rc != BZ_STREAM_END) {
            // Same scheme as for zlib, and here too each way out must release the decoder's memory
            // with BZ2_bzDecompressEnd.
            if (s.avail_in == 0) {
                if (left == 0) { BZ2_bzDecompressEnd(&s); error = "stream ends before its bzip2 end"; return false; }
                size_t n = size_t(std::min<uint64_t>(left, CHUNK));
                if (!area.read(at, in.data(), n, error)) { BZ2_bzDecompressEnd(&s); return false; }
                at += n;
                left -= n;
                s.next_in = reinterpret_cast<char*>(in.data());
                s.avail_in = unsigned(n);
            }
            s.next_out = reinterpret_cast<char*>(out.data());
            s.avail_out = unsigned(out.size());
            rc = BZ2_bzDecompress(&s);
            if (rc != BZ_OK && rc != BZ_STREAM_END) {
                BZ2_bzDecompressEnd(&s);
                error = "bzip2 data error";
                return false;
            }
            emit(out.size() - s.avail_out);
        }
        BZ2_bzDecompressEnd(&s);
        return true;
    }
    error = "unknown stream method " + std::to_string(method);
    return false;
}
