// Writer round trips: packages, compressed records, volumes and their names.
#include "format/writer/package_writer.h"

#include <bzlib.h>
#include <gtest/gtest.h>
#include <string.h>
#include <zlib.h>

#include "format/byte_order.h"
#include "format/checksum.h"
#include "format/record_checks.h"
#include "format/records.h"
#include "tests/support/portable/bytes.h"
#include "tests/support/portable/language.h"

namespace {

// The plain payload of an encoded record body (after its 8-byte header).
Bytes inflateStream(const uint8_t* stream, size_t length, size_t decodedSize) {
    // Sized for the full payload because both libraries take the capacity in n and put the
    // produced length back there. The resize then exposes a stream that decodes to fewer bytes
    // than announced.
    Bytes out(decodedSize);
    if (stream[0] == STREAM_ZLIB) {
        uLongf n = uLongf(decodedSize);
        EXPECT_EQ(Z_OK, uncompress(out.data(), &n, stream + 1, uLong(length - 1)));
        out.resize(n);
    } else {
        unsigned n = unsigned(decodedSize);
        // Any method byte other than zlib's ends up here, so a wrong one fails the BZ_OK test. The
        // source is cast because libbzip2 takes a non-const pointer, though it does not write
        // through it.
        EXPECT_EQ(BZ_OK, BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out.data()), &n,
                                                    const_cast<char*>(reinterpret_cast<const char*>(stream + 1)),
                                                    unsigned(length - 1), 0, 0));
        out.resize(n);
    }
    return out;
}

Bytes decodePayload(const PackageRecordHeader& h, const uint8_t* body) {
    // h.size covers the whole body. In a compressed record that includes the 4-byte decoded size,
    // so the stream, method byte included, is h.size - 4 bytes long.
    if (!(h.flags & RECORD_FLAG_COMPRESSED)) return Bytes(body, body + h.size);
    return inflateStream(body + 4, h.size - 4, getU32(body));
}

Bytes sampleText(size_t n) {
    Bytes b;
    // Repeats a 15-character phrase and shifts it by 0, 1 or 2 for each stretch of 97 bytes: bytes
    // 0 to 96 are unchanged, 97 to 193 are one higher, 194 to 290 two higher, then it starts over.
    // The result is the same on every run and compresses well, which the size comparison in the
    // record test needs.
    for (size_t i = 0; i < n; ++i) b.push_back(uint8_t("installer data "[i % 15] + i / 97 % 3));
    return b;
}

}  // namespace

TEST(Checksum, RotateThenAdd) {
    struct Case { const char* name; uint32_t start; Bytes bytes; uint32_t sum; };
    // Each step rotates the sum left by one bit and adds the byte. For "abc": 0x61, then 0xC2 +
    // 0x62 = 0x124, then 0x248 + 0x63 = 0x2AB. In the last row 0x7FFFFFFF rotates to 0xFFFFFFFE,
    // and adding 2 wraps it to 0.
    const Case cases[] = {
        {"abc", 0, bytesOf("abc"), 0x2AB},
        {"nothing", 0, {}, 0},
        {"the top bit rotates into bit 0", 0x80000000, {0}, 1},
        {"the add wraps modulo 2^32", 0x7FFFFFFF, {2}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.sum, updateChecksum(c.start, c.bytes.data(), c.bytes.size())) << c.name;
}

TEST(EncodeRecord, CompressedRecordInflatesToThePayload) {
    const Bytes payload = sampleText(5000);
    for (uint8_t method : {STREAM_ZLIB, STREAM_BZIP2}) {
        Bytes rec = encodeRecord(RECORD_ITEM_LIST, payload, method, 0x10);
        PackageRecordHeader h = decodeRecordHeader(rec.data());
        EXPECT_EQ(RECORD_ITEM_LIST, h.type);
        EXPECT_EQ(0x11, h.flags) << "bit 0 added to the extra flags";
        ASSERT_EQ(rec.size() - 8, h.size);
        EXPECT_EQ(payload.size(), getU32(rec.data() + 8)) << "decoded size first";
        // Byte 12 follows the 8-byte header and the 4-byte decoded size.
        EXPECT_EQ(method, rec[12]);
        EXPECT_LT(h.size, payload.size());
        EXPECT_EQ(payload, decodePayload(h, rec.data() + 8));
    }
    Bytes z = compressStream(STREAM_ZLIB, payload);
    EXPECT_EQ(hexBytes("01 78"), Bytes(z.begin(), z.begin() + 2)) << "method byte, then a 32 KB window zlib header";
    Bytes bz = compressStream(STREAM_BZIP2, payload);
    // The digit is bzip2's block size in units of 100 kB. Without a third argument compressStream
    // picks 9; the next line asks for 1.
    EXPECT_EQ(0, memcmp(bz.data() + 1, "BZh9", 4));
    EXPECT_EQ(0, memcmp(compressStream(STREAM_BZIP2, payload, 1).data() + 1, "BZh1", 4));
    // An empty file still gets a whole stream (libbzip2 refuses a null source).
    Bytes emptyZ = compressStream(STREAM_ZLIB, {});
    EXPECT_EQ(hexBytes("01 78"), Bytes(emptyZ.begin(), emptyZ.begin() + 2));
    Bytes emptyBz = compressStream(STREAM_BZIP2, {});
    ASSERT_GT(emptyBz.size(), 4u);
    EXPECT_EQ(0, memcmp(emptyBz.data() + 1, "BZh9", 4));
    // Method 0 stores the payload as it is: the flags stay 2 without bit 0, the size is 3, and
    // neither a decoded size nor a method byte comes before "AB" and its NUL.
    EXPECT_EQ(hexBytes("38 14 02 00 03 00 00 00 41 42 00"), encodeRecord(RECORD_TITLE, bytesOf(std::string("AB") + '\0'), 0, 2));
}

TEST(PackageBuilder, BuiltPackageDecodesBack) {
    LanguageBlockSpec lang;
    lang.productName = "Product";
    lang.pageOrder = {0, 3, 5, 6};
    lang.groups = {{"Welcome"}};
    addStandardTexts(lang, "Product Setup");

    PackageBuilder pb;
    const Bytes file = sampleText(20000);
    // The streams go into the data area, apart from the records. The returned offset counts from
    // the start of that area, so an item can hold it before the head of the package has its final
    // length.
    DataStream first = pb.addData(file, STREAM_ZLIB);
    DataStream second = pb.addData(bytesOf("second"), STREAM_BZIP2);
    ItemSpec item;
    item.dataOffset = second.offset;
    item.packedSize = second.packedSize;
    item.strings = {"a.txt"};

    // The loop after finish walks the package in this same order, so the two must stay in step.
    const std::pair<uint16_t, Bytes> records[] = {
        {RECORD_APPEARANCE, buildAppearanceBlock(AppearanceSpec{})},
        {RECORD_TITLE, bytesOf(std::string("Title") + '\0')},
        {RECORD_LANGUAGE_BLOCK, buildLanguageBlock(lang)},
        {RECORD_ITEM_LIST, buildItemList({item})},
        {RECORD_TITLE_STYLE, buildTitleStyle(TitleStyleSpec{})},
    };
    // The last argument runs through 0, 1, 2, 0, 1, which mixes storage methods within one
    // package; decodePayload goes by each record's own flag.
    for (size_t i = 0; i < 5; ++i) pb.addRecord(records[i].first, records[i].second, i % 3);
    pb.add(encodeRecord(0x1439, {}));                       // unknown, size 0

    const Bytes runtime = bytesOf("MZ stub");
    const Bytes pkg = pb.finish(runtime);
    // ASSERT rather than EXPECT, because the fixed offsets below mean nothing if the start of the
    // package is wrong. The marker takes 1024 to 1029, the check's header starts at 1030, its body
    // at 1038, and the next record at 1046.
    ASSERT_EQ(0, memcmp(pkg.data(), "MZ stub", 7));
    ASSERT_EQ(0, memcmp(pkg.data() + 1024, PACKAGE_MARKER, 6)) << "runtime padded to 1024";
    // The head check comes first and covers everything up to the data area.
    PackageRecordHeader check = decodeRecordHeader(pkg.data() + 1030);
    EXPECT_EQ(RECORD_HEAD_CHECK, check.type);
    EXPECT_EQ(0, check.flags);
    ASSERT_EQ(head_check::SIZE, check.size);
    // What the check covers starts right behind the check itself and ends where the data area
    // begins, so the end record and its 4-byte data length are included.
    size_t covered = pkg.size() - pb.dataSize() - 1046;
    EXPECT_EQ(covered, getU32(pkg.data() + 1038 + head_check::LENGTH));
    // The inner call with a null buffer returns Adler-32's starting value, 1.
    EXPECT_EQ(uint32_t(adler32(adler32(0, nullptr, 0), pkg.data() + 1046, uInt(covered))),
              getU32(pkg.data() + 1038 + head_check::SUM));
    size_t at = 1046;
    for (const auto& r : records) {
        PackageRecordHeader h = decodeRecordHeader(pkg.data() + at);
        EXPECT_EQ(r.first, h.type);
        Bytes payload = decodePayload(h, pkg.data() + at + 8);
        EXPECT_EQ(r.second, payload) << std::hex << r.first;
        EXPECT_EQ(RECORD_OK, checkRecord(h.type, payload.data(), payload.size())) << std::hex << r.first;
        // Steps by the stored size, which for a compressed record differs from payload.size().
        at += 8 + h.size;
    }
    EXPECT_EQ(hexBytes("39 14 00 00 00 00 00 00"), Bytes(pkg.begin() + long(at), pkg.begin() + long(at) + 8));
    at += 8;
    PackageRecordHeader end = decodeRecordHeader(pkg.data() + at);
    EXPECT_EQ(END_RECORD, end.type);
    EXPECT_EQ(0, end.flags);
    // The end record's size counts the data alone. The 4-byte length after its header is not part
    // of it, so the data starts 12 bytes after the start of the record.
    EXPECT_EQ(pb.dataSize(), end.size);
    EXPECT_EQ(pb.dataSize(), getU32(pkg.data() + at + 8));
    const size_t dataStart = at + 12;
    ASSERT_EQ(dataStart + pb.dataSize(), pkg.size()) << "the data area runs to the end of the file";

    EXPECT_EQ(0u, first.offset);
    EXPECT_EQ(file.size(), first.fileSize);
    EXPECT_EQ(updateChecksum(0, file.data(), file.size()), first.checksum);
    EXPECT_EQ(file, inflateStream(pkg.data() + dataStart, first.packedSize, first.fileSize));
    EXPECT_EQ(bytesOf("second"), inflateStream(pkg.data() + dataStart + second.offset, second.packedSize, 6));

    // Finishes the same builder a second time; its records and data are still there. With 3000
    // bytes the runtime is already past 1024, so the marker follows it directly.
    Bytes bigRuntime(3000, 0xCC);
    EXPECT_EQ(0, memcmp(pb.finish(bigRuntime).data() + 3000, PACKAGE_MARKER, 6)) << "no padding past the minimum";
}

TEST(PackageBuilder, VolumesSplitTheDataArea) {
    PackageBuilder pb;
    Bytes data = sampleText(100);
    pb.addRawData(data);
    // The list gives the share of each volume in order. Of 100 bytes, 30 and 50 are taken and the
    // remaining 20 open a third volume.
    std::vector<Bytes> v = pb.finishVolumes(Bytes(), {30, 50});
    ASSERT_EQ(3u, v.size());
    // An empty runtime padded to 1024, the marker's 6 bytes, the head check's 8 + 8 and the end
    // record's header: 1054. The end record's size is the last field of that header, hence the - 4
    // below.
    const size_t lengthField = 1024 + 6 + 16 + 8;
    EXPECT_EQ(30u, getU32(v[0].data() + lengthField - 4)) << "end record size: volume 0's share";
    EXPECT_EQ(30u, getU32(v[0].data() + lengthField));
    EXPECT_EQ(lengthField + 4 + 30, v[0].size());
    // Later volumes have no runtime, marker or records, just a 4-byte length and their share of
    // the data.
    EXPECT_EQ(4u + 50, v[1].size());
    EXPECT_EQ(50u, getU32(v[1].data()));
    EXPECT_EQ(20u, getU32(v[2].data())) << "the rest goes to a last volume";
    Bytes joined(v[0].end() - 30, v[0].end());
    joined.insert(joined.end(), v[1].begin() + 4, v[1].end());
    joined.insert(joined.end(), v[2].begin() + 4, v[2].end());
    EXPECT_EQ(data, joined);

    EXPECT_EQ(2u, pb.finishVolumes(Bytes(), {60, 40}).size()) << "no empty last volume";

    // As an older tool wrote them: no head check.
    pb.setHeadCheck(false);
    // No record was added to this builder, so without the check the end record itself stands at
    // 1030.
    EXPECT_EQ(END_RECORD, decodeRecordHeader(pb.finish(Bytes()).data() + 1030).type);
}

TEST(HeadCheck, TheFirstRecordsFrame) {
    struct Case { const char* name; uint16_t type, flags; uint32_t size; int frame; };
    // A type one bit away from the check's counts as a damaged check, not as some other record;
    // two bits away it is taken for an ordinary first record. A new record type that can come
    // first must therefore differ from RECORD_HEAD_CHECK in at least two bits.
    const Case cases[] = {
        {"the check", RECORD_HEAD_CHECK, 0, 8, HEAD_CHECK_PRESENT},
        {"the check compressed", RECORD_HEAD_CHECK, 1, 8, HEAD_CHECK_DAMAGED},
        {"the check with another size", RECORD_HEAD_CHECK, 0, 9, HEAD_CHECK_DAMAGED},
        {"its type with one bit flipped", uint16_t(RECORD_HEAD_CHECK ^ 0x0100), 0, 8, HEAD_CHECK_DAMAGED},
        {"its type with the top bit flipped", uint16_t(RECORD_HEAD_CHECK ^ 0x8000), 0, 8, HEAD_CHECK_DAMAGED},
        {"its type two bits off", uint16_t(RECORD_HEAD_CHECK ^ 0x0003), 0, 8, HEAD_CHECK_ABSENT},
        {"an older package's first record", RECORD_APPEARANCE, 1, 8, HEAD_CHECK_ABSENT},
        {"a screen size table first", RECORD_SCREEN_SIZES, 0, 8, HEAD_CHECK_ABSENT},
        {"the end record", END_RECORD, 0, 8, HEAD_CHECK_ABSENT},
    };
    for (const Case& c : cases) EXPECT_EQ(c.frame, classifyHeadCheck(c.type, c.flags, c.size)) << c.name;
}

TEST(VolumeFileName, ExtensionOfTheLastComponent) {
    struct Case { const char* path; int volume; const char* name; };
    // Only a dot after the last separator, of either kind, starts an extension, so the one in
    // dir.x stays. The number has at least two digits and grows to three at 100.
    const Case cases[] = {
        {"SETUP.EXE", 1, "SETUP.D01"},
        {"C:\\Install\\SETUP.EXE", 2, "C:\\Install\\SETUP.D02"},
        {"C:\\dir.x\\setup", 1, "C:\\dir.x\\setup.D01"},
        {"/tmp/dir.x/setup", 12, "/tmp/dir.x/setup.D12"},
        {"a.tar.gz", 3, "a.tar.D03"},
        {"setup", 100, "setup.D100"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.name, volumeFileName(c.path, c.volume)) << c.path;
}

TEST(RecordBuilders, LayoutsAndItemStrings) {
    AppearanceSpec desc;
    PageLayoutSpec l;
    l.pageControls = {ControlSpec{15, 1000}};
    l.headerControls = {ControlSpec{1, 1046}, ControlSpec{1, 1047}};
    // Just page type 3 gets a layout. With no buttons either, it directly follows the fixed part,
    // at 166.
    desc.layouts = {{3, l}};
    Bytes block = buildAppearanceBlock(desc);
    ASSERT_EQ(RECORD_OK, checkAppearanceBlock(block.data(), block.size()));
    EXPECT_EQ(0u, getU32(block.data() + appearance::LAYOUT_OFFSETS)) << "page type 0 has no layout";
    EXPECT_EQ(0u, getU32(block.data() + appearance::BUTTON_COUNT));
    uint32_t at = getU32(block.data() + appearance::LAYOUT_OFFSETS + 12);
    ASSERT_EQ(166u, at);
    // List offsets count from the layout, not from the block. The page list follows the 56-byte
    // layout head, and its one 32-byte control puts the header list at 88.
    EXPECT_EQ(56u, getU32(block.data() + at + layout::PAGE_CONTROLS_OFFSET));
    EXPECT_EQ(88u, getU32(block.data() + at + layout::HEADER_CONTROLS_OFFSET));
    EXPECT_EQ(1000, getU16(block.data() + at + 56 + control::ID));
    EXPECT_EQ(1047, getU16(block.data() + at + 88 + 32 + control::ID));
    EXPECT_EQ(0, memcmp(block.data() + appearance::WIZARD_FONT + 28, "Arial", 6));
    EXPECT_EQ(uint32_t(-11), getU32(block.data() + appearance::WIZARD_FONT));

    struct Case { uint32_t flags; size_t stringsAt; };
    // The strings move back by each optional part: 20 bytes for the version stamp, 24 for the file
    // times, 44 for both. The entry size adds 9 bytes for "file.txt" with its NUL and 8 for the
    // eight empty strings after it.
    const Case cases[] = {{0, 30}, {ITEM_CHECK_LANGUAGE, 50}, {ITEM_SET_TIMES, 54},
                          {ITEM_CHECK_VERSION | ITEM_SET_TIMES, 74}};
    for (const Case& c : cases) {
        ItemSpec it;
        it.flags = c.flags;
        it.strings = {"file.txt"};
        Bytes list = buildItemList({it});
        EXPECT_EQ(c.stringsAt + 9 + 8, getU16(list.data() + 4)) << "entrySize, flags " << c.flags;
        EXPECT_STREQ("file.txt", reinterpret_cast<const char*>(list.data() + 4 + c.stringsAt));
    }

    Bytes dib = buildPackedDib(2, 2, 8, std::vector<uint32_t>(16), {});
    Bytes bmp = buildBitmapFile(dib);
    EXPECT_EQ(hexBytes("42 4D"), Bytes(bmp.begin(), bmp.begin() + 2));
    EXPECT_EQ(bmp.size(), getU32(bmp.data() + 2));
    // File header, DIB header and 16 colours of 4 bytes: the pixels start at 118.
    EXPECT_EQ(14u + 40 + 64, getU32(bmp.data() + 10)) << "bfOffBits";
    EXPECT_EQ(33u, defaultMessageTexts("T").size());
    EXPECT_EQ(7u, defaultButtonTexts().size());
}
