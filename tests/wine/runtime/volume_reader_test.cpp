// The data area read across volume files, and streams decoded from it.
#include "test_support.h"

#include "format/checksum.h"
#include "runtime/base/file_ops_win.h"
#include "runtime/package/stream_decoder_win.h"
#include "runtime/package/volume_reader_win.h"

namespace {

// Every third byte comes from a generator with a fixed seed, the others cycle through eleven
// letters: index 4 gives 'e'. The data therefore compresses in part, is the same on each run, and
// a read from a wrong offset shows up in a comparison.
Bytes pattern(size_t n) {
    Bytes out(n);
    uint32_t seed = 5;
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245 + 12345;
        out[i] = uint8_t(i % 3 ? 'a' + i % 11 : seed >> 24);
    }
    return out;
}

// Tests call packageWith, then writeVolumes, then openReader, and after that seek or read. What
// they get is compared with slices of data, whose indexes are the reader's logical offsets.
class VolumeReader : public StateTest {
protected:
    Bytes data;   // the logical data area

    // Volumes of 10000 and 8000 data bytes, the rest in SETUP.D02.
    void writeVolumes(PackageBuilder& b, std::vector<uint32_t> sizes = {10000, 8000}) {
        // The sizes cover the leading volumes and the last one takes the rest: 30000 bytes become
        // 10000, 8000 and 12000. An empty list leaves everything in volume 0.
        std::vector<Bytes> volumes = b.finishVolumes(runtimeStub(), sizes);
        // Has to come before the loop, because it sets packagePath, from which the names of the
        // other volumes are made.
        writePackage(volumes[0]);
        for (size_t i = 1; i < volumes.size(); ++i) writeFile(volumeFileName(ownStartup().packagePath, int(i)), volumes[i]);
    }

    PackageBuilder packageWith(const Bytes& area) {
        PackageBuilder b;
        b.addRecord(RECORD_APPEARANCE, buildAppearanceBlock(AppearanceSpec()));
        b.addRecord(RECORD_LANGUAGE_BLOCK, buildLanguageBlock(englishLanguage()));
        // The area is the only data added, so logical offset 0 is its first byte and slice() needs
        // no correction.
        b.addRawData(area);
        data = area;
        return b;
    }

    // What installation preparation does before the first item.
    void openReader() {
        ownPackage().silentMode = true;   // volume 0 alone looks truncated to the loader
        loadPackage();
        ASSERT_NE(ownPackage().dataAreaStart, 0u);
        ownVolume().volumeIndex = 0;
        lstrcpynA(ownStartup().volumePath, ownStartup().packagePath, PATH_CAPACITY);
        ownVolume().volumeHandle = openFile(ownStartup().volumePath, FILE_READ);
        ASSERT_NE(ownVolume().volumeHandle, INVALID_HANDLE_VALUE);
        seekTo(ownVolume().volumeHandle, ownPackage().dataAreaStart);
    }

    // The reader may close one volume and open the next, so it gets the address of a handle and
    // writes the new one back. On an expected failure the returned bytes are not meaningful.
    Bytes read(uint32_t n, int expected = 0) {
        Bytes out(n);
        HANDLE h = ownVolume().volumeHandle;
        EXPECT_EQ(readPackageData(&h, out.data(), n), expected);
        EXPECT_EQ(h, ownVolume().volumeHandle) << "the caller's handle follows the reader";
        return out;
    }

    // The range must lie inside data; it is not checked.
    Bytes slice(size_t from, size_t n) const { return Bytes(data.begin() + long(from), data.begin() + long(from + n)); }
};

TEST_F(VolumeReader, ReadEndingAtAVolumeEndOpensTheNextOnlyWhenNeeded) {
    PackageBuilder b = packageWith(pattern(30000));
    writeVolumes(b);
    openReader();
    EXPECT_EQ(read(10000), slice(0, 10000));
    // Volume 0 is used up but still open. Volume 1 is opened by the next byte asked for, not by
    // the read that reached the end.
    EXPECT_EQ(ownVolume().volumeRemaining, 0u);
    EXPECT_EQ(ownVolume().volumeIndex, 0);
    EXPECT_EQ(read(1), slice(10000, 1));
    EXPECT_EQ(ownVolume().volumeIndex, 1);
    EXPECT_EQ(ownVolume().bytesBeforeVolume, 10000u);
    EXPECT_EQ(std::string(ownStartup().volumePath), path("SETUP.D01"));
    // Volume 1 has 7999 bytes left after the single byte, so 1001 come from volume 2.
    EXPECT_EQ(read(9000), slice(10001, 9000)) << "across volumes 1 and 2";
    EXPECT_EQ(ownVolume().volumeIndex, 2);
    EXPECT_EQ(std::string(ownStartup().volumePath), path("SETUP.D02"));
}

TEST_F(VolumeReader, SeekIntoVolume2FromVolume0) {
    PackageBuilder b = packageWith(pattern(30000));
    writeVolumes(b);
    openReader();
    // 18005 is 10000 + 8000 + 5: the seek passes over volume 1 and lands 5 bytes into volume 2.
    ASSERT_EQ(seekPackageData(18005), 0);
    EXPECT_EQ(ownVolume().volumeIndex, 2);
    EXPECT_EQ(ownVolume().bytesBeforeVolume, 18000u);
    EXPECT_EQ(ownVolume().volumeRemaining, 12000u - 5);
    EXPECT_EQ(read(100), slice(18005, 100));
    ASSERT_EQ(seekPackageData(18001), 0) << "back inside the open volume";
    EXPECT_EQ(read(4), slice(18001, 4));
    // The 4 bytes read from 18001 end at 18005 again, so the remainder matches the one after the
    // first seek.
    EXPECT_EQ(ownVolume().volumeRemaining, 12000u - 5);
}

TEST_F(VolumeReader, SeekInVolume0CountsFromTheLengthField) {
    PackageBuilder b = packageWith(pattern(30000));
    writeVolumes(b);
    openReader();
    ASSERT_EQ(seekPackageData(9990), 0);
    EXPECT_EQ(ownVolume().volumeRemaining, 10u);
    // 10 bytes are left in volume 0, and the other 10 come from volume 1.
    EXPECT_EQ(read(20), slice(9990, 20));
}

TEST_F(VolumeReader, StreamAcrossVolumes0And1) {
    PackageBuilder b;
    b.addRecord(RECORD_APPEARANCE, buildAppearanceBlock(AppearanceSpec()));
    b.addRecord(RECORD_LANGUAGE_BLOCK, buildLanguageBlock(englishLanguage()));
    // The filler puts the start of the stream shortly before the end of volume 0. The assertion
    // below makes sure that its packed end lies past 10000, or no volume change would be tested.
    b.addRawData(Bytes(9000, 'p'));
    Bytes plain = pattern(60000);
    DataStream stream = b.addData(plain, STREAM_ZLIB);
    ASSERT_GT(stream.offset + stream.packedSize, 10000u);
    writeVolumes(b, {10000});
    openReader();
    ASSERT_EQ(seekPackageData(stream.offset), 0);
    std::string outPath = path("out.bin");
    HANDLE out = createOutputFile(outPath.c_str());
    HANDLE h = ownVolume().volumeHandle;
    uint32_t count = 0, sum = 0;
    EXPECT_EQ(decodeStreamToFile(out, &h, stream.packedSize, &count, &sum), 0);
    closeFile(out);
    EXPECT_EQ(ownVolume().volumeIndex, 1);
    EXPECT_EQ(ownVolume().bytesBeforeVolume, 10000u);
    EXPECT_EQ(h, ownVolume().volumeHandle);
    // The count is of unpacked bytes, 60000, not of the packed bytes read from the volumes.
    EXPECT_EQ(count, plain.size());
    EXPECT_EQ(sum, stream.checksum);
    EXPECT_EQ(readFile(outPath), plain);
}

TEST_F(VolumeReader, MissingOrShortVolumeIsCorrupt) {
    struct Case { const char* name; bool present; Bytes content; } cases[] = {
        {"missing", false, {}},
        {"shorter than its length field", true, Bytes{1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackageBuilder b = packageWith(pattern(30000));
        writeVolumes(b);
        DeleteFileA(path("SETUP.D01").c_str());
        // Three bytes cannot hold the 4-byte length that opens a volume file.
        if (c.present) writeFile(path("SETUP.D01"), c.content);
        openReader();
        // 12000 lies in volume 1, which covers 10000 to 17999, so the seek has to open the damaged
        // file.
        EXPECT_EQ(seekPackageData(12000), MSG_FILE_CORRUPT);
        EXPECT_EQ(std::string(ownStartup().errorFileName), path("SETUP.D01"));
        EXPECT_EQ(ownVolume().volumeHandle, INVALID_HANDLE_VALUE);
        // The next round loads a package again, while TearDown runs just once, after the last
        // round.
        freePackageData();
    }
}

TEST_F(VolumeReader, ReadIntoAMissingVolumeFails) {
    PackageBuilder b = packageWith(pattern(30000));
    writeVolumes(b);
    DeleteFileA(path("SETUP.D01").c_str());
    openReader();
    ASSERT_EQ(seekPackageData(9000), 0);
    // 1000 bytes are left in volume 0 after the seek, so the second half of the read needs the
    // deleted file and the call returns 1.
    read(2000, 1);
    EXPECT_EQ(ownVolume().volumeHandle, INVALID_HANDLE_VALUE);
}

TEST_F(VolumeReader, HugeVolumeLengthDoesNotWrapTheOffsets) {
    PackageBuilder b = packageWith(pattern(12000));
    writeVolumes(b);
    // The length field reads 0xFFFFFFF0. Added to the 10000 bytes before this volume in 32 bits it
    // would wrap to 9984, an end that lies before the volume's own start.
    Bytes lying = {0xF0, 0xFF, 0xFF, 0xFF};
    appendBytes(lying, slice(10000, 2000));
    writeFile(path("SETUP.D01"), lying);
    openReader();
    ASSERT_EQ(seekPackageData(10005), 0);
    EXPECT_EQ(read(10), slice(10005, 10));
    // The offset is within the claimed length but far beyond the 2000 data bytes in the file, so
    // the seek fails without moving on to another volume.
    EXPECT_EQ(seekPackageData(0xFFFFFFFEu), MSG_FILE_CORRUPT);
    EXPECT_EQ(ownVolume().volumeIndex, 1) << "still inside the huge volume";
    // The reader does not go back to a volume it has left: offset 100 belongs to volume 0.
    EXPECT_EQ(seekPackageData(100), MSG_FILE_CORRUPT) << "an earlier volume";
}

TEST_F(VolumeReader, CloseVolumeEndsTheRun) {
    PackageBuilder b = packageWith(pattern(100));
    writeVolumes(b, {});
    openReader();
    ownVolume().installRunning = true;
    closeVolume();
    EXPECT_EQ(ownVolume().volumeHandle, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(ownVolume().installRunning);
    // A second call must cope with a volume that is already closed.
    closeVolume();
}

// Streams from a plain file (not the volume) into an output file.
class StreamFile : public StateTest {
protected:
    // The input handle is not the open volume's, so the decoder reads this file alone. The stream
    // length is passed separately, which lets a case claim more or less than the file holds.
    int decode(const Bytes& stream, uint32_t streamLength, Bytes& output, uint32_t& count, uint32_t& sum) {
        writeFile(path("in.bin"), stream);
        HANDLE in = openFile(path("in.bin").c_str(), FILE_READ);
        HANDLE out = createOutputFile(path("out.bin").c_str());
        // The decoder gets a copy of the handle, so the original is still there to be closed.
        HANDLE ref = in;
        int code = decodeStreamToFile(out, &ref, streamLength, &count, &sum);
        // Closed before the file is read back below.
        closeFile(out);
        closeFile(in);
        output = readFile(path("out.bin"));
        return code;
    }
};

TEST_F(StreamFile, Cases) {
    // The output ends exactly on a buffer boundary, 3 * 12288 = 36864 bytes, where a last partial
    // buffer would be empty.
    Bytes exact = pattern(3 * 12288);
    Bytes zlibExact = compressStream(STREAM_ZLIB, exact, 9);
    Bytes trailing = compressStream(STREAM_BZIP2, exact);
    appendBytes(trailing, Bytes(5000, 0xAB));
    Bytes corrupt = compressStream(STREAM_ZLIB, pattern(500000));
    // Changing 32 bytes in the middle lets decoding begin normally and fail on the way, after some
    // output may have been written.
    for (size_t i = corrupt.size() / 2; i < corrupt.size() / 2 + 32; ++i) corrupt[i] ^= 0x33;
    // A size of size_t(-1) means that the output size is not fixed and goes unchecked. Length 1
    // covers the method byte alone and counts as an empty stream. Bad data gives code 1, a file
    // that ends before the stated length gives 3.
    struct Case { const char* name; Bytes stream; uint32_t length; int code; size_t outputSize; } cases[] = {
        {"zlib output of three buffers exactly", zlibExact, uint32_t(zlibExact.size()), 0, exact.size()},
        {"trailing bytes after a bzip2 stream", trailing, uint32_t(trailing.size()), 0, exact.size()},
        {"length 1", Bytes{STREAM_ZLIB, 0x78}, 1, 0, 0},
        {"bad method byte", Bytes{9, 1, 2, 3}, 4, 1, 0},
        {"corrupt stream", corrupt, uint32_t(corrupt.size()), 1, size_t(-1)},
        {"stream longer than the file", zlibExact, uint32_t(zlibExact.size() + 10000), 3, size_t(-1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes output;
        // Both start at 1, so a decoder that leaves them unset is noticed even when nothing is
        // written.
        uint32_t count = 1, sum = 1;
        EXPECT_EQ(decode(c.stream, c.length, output, count, sum), c.code);
        if (c.outputSize != size_t(-1)) EXPECT_EQ(output.size(), c.outputSize);
        EXPECT_EQ(count, output.size()) << "the count covers exactly what was written";
        // Holds for failed streams too: the checksum covers the part that reached the file.
        EXPECT_EQ(sum, updateChecksum(0, output.data(), output.size()));
        if (c.code == 0 && c.outputSize) EXPECT_EQ(output, exact);
    }
}

TEST_F(StreamFile, ToMemoryThroughAFileHandle) {
    Bytes plain = pattern(40000);
    writeFile(path("in.bin"), compressStream(STREAM_BZIP2, plain));
    HANDLE in = openFile(path("in.bin").c_str(), FILE_READ);
    // Sized to the unpacked data; this size is passed along as the room available.
    Bytes destination(plain.size());
    HANDLE ref = in;
    EXPECT_EQ(decodeStreamToMemory(destination.data(), &ref, uint32_t(destination.size()), 0), 0)
        << "no length: what is left of the file bounds the stream";
    EXPECT_EQ(destination, plain);
    closeFile(in);
}

}  // namespace
