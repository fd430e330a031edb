// The loader over packages built by the writer: marker window, record types,
// screen-size choice, validation, completeness and the after-restart run.
#include "test_support.h"

#include <functional>

#include "format/byte_order.h"
#include "runtime/base/file_ops_win.h"
#include "runtime/package/language.h"
#include "runtime/text/message_box_win.h"

namespace {

// The records every runnable package has.
PackageBuilder basicPackage(uint8_t method = 0) {
    PackageBuilder b;
    b.addRecord(RECORD_APPEARANCE, buildAppearanceBlock(AppearanceSpec()), method);
    // The closing zero is part of the record; a title without it is refused.
    b.addRecord(RECORD_TITLE, Bytes{'P', 'a', 'v', 'o', 0}, method);
    // Has to come before the item list, because the loader refuses a list that no language
    // precedes.
    b.addRecord(RECORD_LANGUAGE_BLOCK, buildLanguageBlock(englishLanguage()), method);
    b.addRecord(RECORD_ITEM_LIST, buildItemList({}), method);
    return b;
}

// Tests here assemble a package record by record, write it behind a stub runtime and call
// loadPackage, which takes no argument and opens the file named in ownStartup().packagePath.
// Results land in ownPackage() and ownVolume(), so a test that loads several packages calls
// freePackageData between them to keep one case from answering for another.
class Loader : public StateTest {};

TEST_F(Loader, MarkerWindowEdges) {
    // The stub's size is the marker's offset. The marker takes 6 bytes, must start at 1020 or
    // later and must end by 200000: a start at 199994 just fits, and 199995 ends one byte too far.
    struct Case { const char* name; size_t runtime; bool found; } cases[] = {
        {"marker at 1019", 1019, false},
        {"marker at 1020", 1020, true},
        {"marker ending at 200000", 200000 - 6, true},
        {"marker ending at 200001", 200000 - 5, false},
    };
    for (const Case& c : cases) {
        PackageBuilder b = basicPackage();
        std::string file = writePackage(b.finish(runtimeStub(c.runtime), 0));
        HANDLE h = openFile(file.c_str(), FILE_READ);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        EXPECT_EQ(locatePackage(h), c.found) << c.name;
        // The records follow the marker directly, so a runtime of 1020 bytes puts them at 1026.
        if (c.found) EXPECT_EQ(ownPackage().recordsStart, c.runtime + 6) << c.name;
        closeFile(h);
    }
}

TEST_F(Loader, LoadsARunnablePackageAndSelectsLanguage0) {
    // Stored, zlib and bzip2 records must give the same state, so the expectations do not depend
    // on the method.
    for (uint8_t method : {uint8_t(0), uint8_t(STREAM_ZLIB), uint8_t(STREAM_BZIP2)}) {
        SCOPED_TRACE(int(method));
        PackageBuilder b = basicPackage(method);
        b.addRecord(RECORD_UNINSTALLER, Bytes(3000, 'U'), method);
        // The payload of a registry list is itself a raw record, so the size checked below
        // includes that inner header.
        Bytes registry = encodeRawRecord(0x1237, 0, 3, Bytes{'a', 'b', 0});
        b.addRecord(RECORD_REGISTRY_LIST, registry, method);
        b.addData(Bytes(5000, 'd'));
        writePackage(b.finish(runtimeStub()));
        ASSERT_TRUE(loadPackage());
        EXPECT_EQ(ownPackage().languageCount, 1);
        EXPECT_EQ(ownPackage().currentLanguage, 0);
        EXPECT_STREQ(ownPackage().titleText, "Pavo");
        EXPECT_EQ(ownPackage().uninstallerImageSize, 3000u);
        // The size kept is that of the decoded list, whichever method stored it.
        EXPECT_EQ(ownPackage().registryListSizes[0], registry.size());
        EXPECT_EQ(ownPackage().currentItemCount, 0u);
        EXPECT_NE(ownPackage().currentItemList, nullptr);
        EXPECT_STREQ(getText(GROUP_MESSAGES, MSG_TITLE), "Pavo Setup");
        EXPECT_STREQ(ownStartup().destinationDir, "C:\\Pavo");
        // A 4-byte length field sits between the records and the data area.
        EXPECT_EQ(ownPackage().dataAreaStart, ownPackage().lengthFieldOffset + 4);
        // Loading consumes none of the volume's data, so the whole length still remains.
        EXPECT_EQ(ownVolume().volumeDataLength, ownVolume().volumeRemaining);
        EXPECT_FALSE(ownPackage().silentMode);
        freePackageData();
        // Freeing must also reset the pointers and the text lookup; otherwise a later getText
        // would read released memory.
        EXPECT_EQ(ownPackage().titleText, nullptr);
        EXPECT_STREQ(getText(GROUP_MESSAGES, MSG_TITLE), "");
    }
}

TEST_F(Loader, TextLookupBounds) {
    EXPECT_STREQ(getText(GROUP_MESSAGES, 0), "") << "before any language";
    LanguageBlockSpec desc = englishLanguage();
    desc.groups[3] = {};   // present, no texts
    PackageBuilder b;
    b.addRecord(RECORD_APPEARANCE, buildAppearanceBlock(AppearanceSpec()));
    b.addRecord(RECORD_LANGUAGE_BLOCK, buildLanguageBlock(desc));
    writePackage(b.finish(runtimeStub()));
    ASSERT_TRUE(loadPackage());
    // Group 7 ends at text 32, so 33 is the first index past it. For 0x10000 the low 16 bits are
    // 0, which gives text 0 of the group. An empty group and a group number out of range both give
    // an empty string and not a null pointer.
    struct Case { unsigned group, index; const char* expected; } cases[] = {
        {0, 0, "Welcome"}, {0, 1, "to Pavo"}, {0, 2, ""},
        {7, 32, "Data error in the following file:\n%s\n\nDo you want to continue anyway?"},
        {7, 33, ""}, {7, 40, ""}, {7, 0x10000, "Pavo Setup"},   // the index is taken as 16 bits
        {3, 0, ""}, {9, 0, ""}, {10, 0, ""}, {0xFFFFFFFF, 0, ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(getText(c.group, c.index), c.expected) << c.group << "," << c.index;
}

TEST_F(Loader, ZeroSizeAndUnknownRecordsAreSkipped) {
    PackageBuilder b = basicPackage();
    b.add(encodeRawRecord(RECORD_TITLE_STYLE, 0, 0, {}));            // size 0: no payload read
    // The compressed flag on an empty record must not make the loader look for a decoded size and
    // a stream that are not there.
    b.add(encodeRawRecord(RECORD_UNINSTALLER, RECORD_FLAG_COMPRESSED, 0, {}));
    b.add(encodeRawRecord(0x1500, 0, 5, Bytes{1, 2, 3, 4, 5}));
    b.add(encodeRawRecord(0x2000, RECORD_FLAG_COMPRESSED, 3, Bytes{9, 9, 9}));   // never decoded
    // Found only if the loader stepped over the four records before it by their exact sizes. It
    // also shows that the empty uninstaller record did not take the place of the real one.
    b.addRecord(RECORD_UNINSTALLER, Bytes{'M', 'Z'});
    writePackage(b.finish(runtimeStub()));
    ASSERT_TRUE(loadPackage());
    EXPECT_EQ(ownPackage().titleStyleData, nullptr);
    EXPECT_EQ(ownPackage().uninstallerImageSize, 2u);
    EXPECT_EQ(ownPackage().uninstallerImage[0], 'M');
}

// The SoftwareEntry is loaded and checked like every record; for a runtime
// that does not know its type it is one more record skipped by its size,
// which the same bytes under a type this runtime does not know stand for.
TEST_F(Loader, SoftwareEntryLoadsAndIsSkippedWhereItIsUnknown) {
    SoftwareEntrySpec spec;
    spec.values = {{SOFTWARE_TEXT, "DisplayVersion", "1.2.3", 0}, {SOFTWARE_SIZE, "EstimatedSize", "", 0}};
    Bytes entry = buildSoftwareEntry(spec);
    // The third case writes the same bytes under the next type number, so a difference in the
    // result can come from the type alone.
    struct Case { const char* name; uint16_t type; uint8_t method; bool known; } cases[] = {
        {"stored", RECORD_SOFTWARE_ENTRY, 0, true},
        {"compressed", RECORD_SOFTWARE_ENTRY, 1, true},
        {"under a type this runtime does not know", RECORD_SOFTWARE_ENTRY + 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Released first, so that softwareEntryData left by a known type cannot show up in the
        // unknown case.
        freePackageData();
        PackageBuilder b = basicPackage();
        b.addRecord(c.type, entry, c.method);
        b.addRecord(RECORD_UNINSTALLER, Bytes{'M', 'Z'});
        writePackage(b.finish(runtimeStub()));
        ASSERT_TRUE(loadPackage());
        EXPECT_EQ(ownPackage().uninstallerImageSize, 2u) << "the records after it are read";
        EXPECT_EQ(ownPackage().softwareEntryData != nullptr, c.known);
        // Holds for the compressed case too, since the size is that of the decoded entry.
        if (c.known) EXPECT_EQ(ownPackage().softwareEntrySize, entry.size());
    }
}

// Bitmaps told apart by their width.
Bytes bitmapOfWidth(int32_t width) {
    // Bitmap rows are padded to a multiple of 4 bytes: at 3 bytes a pixel, width 1 needs 3 and
    // takes 4, width 2 needs 6 and takes 8.
    Bytes pixels(size_t((width * 3 + 3) / 4 * 4), 0x20);
    return buildBitmapFile(buildPackedDib(width, 1, 24, {}, pixels));
}

int32_t loadedBitmapWidth() {
    if (!ownPackage().backgroundBitmapData) return -1;
    // The loaded data keeps its file header, so the width lies that much further in than in a
    // packed bitmap.
    return getI32(ownPackage().backgroundBitmapData + dib::FILE_HEADER_SIZE + dib::WIDTH);
}

TEST_F(Loader, BackgroundBitmapChosenByScreenSize) {
    // Table sizes are derived from the real screen, so the expected choices hold on whatever
    // desktop runs the test.
    uint32_t w = uint32_t(GetSystemMetrics(SM_CXSCREEN)), h = uint32_t(GetSystemMetrics(SM_CYSCREEN));
    // Table entry n belongs to the nth bitmap, whose width is n. In the second case entries 2 and
    // 3 both cover the screen and 3 is smaller, so width 3 is expected. In the third case entry 3
    // matches but two bitmaps follow, so nothing is loaded rather than a neighbour. Without a
    // table no bitmap is kept.
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, uint32_t>> table;
        int bitmaps;
        int32_t expectedWidth;   // -1: none
    } cases[] = {
        {"exact match second", {{640, 480}, {w, h}, {w + 200, h + 200}}, 3, 2},
        {"smallest reaching", {{w / 2, h / 2}, {w + 500, h + 500}, {w + 100, h + 100}}, 3, 3},
        {"index without a bitmap", {{w / 2, h / 2}, {w / 3, h / 3}, {w, h}}, 2, -1},
        {"no table", {}, 3, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackageBuilder b = basicPackage();
        if (!c.table.empty()) b.addRecord(RECORD_SCREEN_SIZES, buildScreenSizeTable(c.table), STREAM_ZLIB);
        for (int i = 1; i <= c.bitmaps; ++i) b.addRecord(RECORD_BACKGROUND_BITMAP, bitmapOfWidth(i), STREAM_ZLIB);
        writePackage(b.finish(runtimeStub()));
        ASSERT_TRUE(loadPackage());
        EXPECT_EQ(loadedBitmapWidth(), c.expectedWidth);
        freePackageData();
    }
}

TEST_F(Loader, SilentBitAndForceWizard) {
    for (bool force : {false, true}) {
        AppearanceSpec desc;
        desc.flags = appearance::FLAG_SILENT | appearance::FLAG_GRADIENT;
        PackageBuilder b;
        b.addRecord(RECORD_APPEARANCE, buildAppearanceBlock(desc));
        b.addRecord(RECORD_LANGUAGE_BLOCK, buildLanguageBlock(englishLanguage()));
        writePackage(b.finish(runtimeStub()));
        // Cleared so that a true value after loading must come from the package's flag.
        ownPackage().silentMode = false;
        ownStartup().forceWizard = force;
        ASSERT_TRUE(loadPackage());
        EXPECT_EQ(ownPackage().silentMode, !force);
        uint32_t flags = getU32(ownPackage().appearanceBlockData + appearance::FLAGS);
        // forceWizard also clears the bit inside the loaded block, so code that reads the block
        // agrees with silentMode. The gradient bit checked next shows that the other flag is left
        // as it was.
        EXPECT_EQ((flags & appearance::FLAG_SILENT) != 0, !force);
        EXPECT_TRUE(flags & appearance::FLAG_GRADIENT);
        freePackageData();
    }
}

// Damaged and unreadable packages: loadPackage refuses each without crashing.
// silentMode keeps the note from blocking the test; the rules are the same.
TEST_F(Loader, DamagedPackagesAreRefused) {
    Bytes language = buildLanguageBlock(englishLanguage());
    Bytes appearanceBlock = buildAppearanceBlock(AppearanceSpec());
    // Cut to its first 60 bytes, so the block ends before the contents it describes.
    Bytes cutLanguage(language.begin(), language.begin() + 60);
    Bytes badStream = compressStream(STREAM_ZLIB, Bytes(3000, 'x'));
    // One byte in the middle is inverted, which leaves the stream's start and its length as they
    // were; the damage shows up during decoding.
    badStream[badStream.size() / 2] ^= 0xFF;
    Bytes badRecord;
    // A compressed record starts with its decoded size in 4 bytes, followed by the stream. The
    // size given is the true one, so the refusal is due to the stream alone.
    appendU32(badRecord, 3000);
    appendBytes(badRecord, badStream);

    struct Case { const char* name; std::function<void(PackageBuilder&)> build; };
    const Case cases[] = {
        {"language block failing its check",
         [&](PackageBuilder& b) { b.addRecord(RECORD_APPEARANCE, appearanceBlock);
                                  b.addRecord(RECORD_LANGUAGE_BLOCK, cutLanguage); }},
        {"title without terminator",
         [&](PackageBuilder& b) { b.addRecord(RECORD_APPEARANCE, appearanceBlock);
                                  b.addRecord(RECORD_LANGUAGE_BLOCK, language);
                                  b.addRecord(RECORD_TITLE, Bytes{'a', 'b'}); }},
        {"seventeen languages",
         [&](PackageBuilder& b) { b.addRecord(RECORD_APPEARANCE, appearanceBlock);
                                  // The blocks are valid one by one, so it is their number that
                                  // gets the package refused.
                                  for (int i = 0; i < 17; ++i) b.addRecord(RECORD_LANGUAGE_BLOCK, language); }},
        {"item list before any language",
         [&](PackageBuilder& b) { b.addRecord(RECORD_APPEARANCE, appearanceBlock);
                                  b.addRecord(RECORD_ITEM_LIST, buildItemList({}));
                                  b.addRecord(RECORD_LANGUAGE_BLOCK, language); }},
        {"registry list before any language",
         [&](PackageBuilder& b) { b.addRecord(RECORD_APPEARANCE, appearanceBlock);
                                  b.addRecord(RECORD_REGISTRY_LIST, encodeRawRecord(0x1237, 0, 0, {}));
                                  b.addRecord(RECORD_LANGUAGE_BLOCK, language); }},
        {"preview naming a missing language",
         [&](PackageBuilder& b) { b.addRecord(RECORD_APPEARANCE, appearanceBlock);
                                  b.addRecord(RECORD_LANGUAGE_BLOCK, language);
                                  // Names language 1 where only language 0 exists.
                                  b.addRecord(RECORD_PREVIEW, buildPreviewRecord(0, 1)); }},
        {"preview record too short",
         [&](PackageBuilder& b) { b.addRecord(RECORD_APPEARANCE, appearanceBlock);
                                  b.addRecord(RECORD_LANGUAGE_BLOCK, language);
                                  b.add(encodeRawRecord(RECORD_PREVIEW, 0, 2, Bytes{0, 0})); }},
        {"no appearance block", [&](PackageBuilder& b) { b.addRecord(RECORD_LANGUAGE_BLOCK, language); }},
        {"no language block", [&](PackageBuilder& b) { b.addRecord(RECORD_APPEARANCE, appearanceBlock); }},
        {"screen table failing its check",
         [&](PackageBuilder& b) { b.addRecord(RECORD_APPEARANCE, appearanceBlock);
                                  b.addRecord(RECORD_LANGUAGE_BLOCK, language);
                                  b.addRecord(RECORD_SCREEN_SIZES, Bytes{5, 0, 0, 0, 1, 0}); }},
        {"corrupt compressed record",
         [&](PackageBuilder& b) { b.addRecord(RECORD_APPEARANCE, appearanceBlock);
                                  b.addRecord(RECORD_LANGUAGE_BLOCK, language);
                                  b.add(encodeRawRecord(RECORD_TITLE, RECORD_FLAG_COMPRESSED,
                                                        uint32_t(badRecord.size()), badRecord)); }},
        {"compressed record too short for a stream",
         [&](PackageBuilder& b) { b.addRecord(RECORD_APPEARANCE, appearanceBlock);
                                  // The four bytes are a decoded size of 1 with no stream behind
                                  // it.
                                  b.add(encodeRawRecord(RECORD_TITLE, RECORD_FLAG_COMPRESSED, 4, Bytes{1, 0, 0, 0})); }},
        {"huge decoded size",
         [&](PackageBuilder& b) { Bytes p; appendU32(p, 0xFFFFFFF0u); appendBytes(p, compressStream(1, {1}));
                                  b.add(encodeRawRecord(RECORD_TITLE, RECORD_FLAG_COMPRESSED, uint32_t(p.size()), p)); }},
        {"software entry failing its check",
         [&](PackageBuilder& b) { b.addRecord(RECORD_APPEARANCE, appearanceBlock);
                                  b.addRecord(RECORD_LANGUAGE_BLOCK, language);
                                  b.addRecord(RECORD_SOFTWARE_ENTRY, Bytes{9, 0, 0, 0}); }},
        {"record size beyond the file",
         [&](PackageBuilder& b) { b.addRecord(RECORD_APPEARANCE, appearanceBlock);
                                  b.addRecord(RECORD_LANGUAGE_BLOCK, language);
                                  // In 32-bit arithmetic, adding this size to a position moves 8
                                  // bytes back, so the bound has to be checked without letting the
                                  // sum wrap.
                                  b.add(encodeRawRecord(0x1500, 0, 0xFFFFFFF8u, {})); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackageBuilder b;
        c.build(b);
        writePackage(b.finish(runtimeStub()));
        ownPackage().silentMode = true;
        EXPECT_FALSE(loadPackage());
        // A refused load may have stored the records before the bad one, so it is released like a
        // successful one.
        freePackageData();
    }
}

TEST_F(Loader, MissingEndRecordAndMissingFile) {
    PackageBuilder b = basicPackage();
    Bytes whole = b.finish(runtimeStub());
    writePackage(Bytes(whole.begin(), whole.end() - 12));   // cuts the end record
    ownPackage().silentMode = true;   // a language was read: the note would wait for a click
    EXPECT_FALSE(loadPackage());
    freePackageData();
    // The second half needs no package: the path names a file that does not exist, and opening it
    // fails.
    lstrcpynA(ownStartup().packagePath, path("absent.exe").c_str(), PATH_CAPACITY);
    EXPECT_FALSE(loadPackage());
}

TEST_F(Loader, PreviewLoadsWithTruncatedDataAndSelectsItsLanguage) {
    PackageBuilder b;
    b.addRecord(RECORD_APPEARANCE, buildAppearanceBlock(AppearanceSpec()));
    b.addRecord(RECORD_LANGUAGE_BLOCK, buildLanguageBlock(englishLanguage("First")));
    b.addRecord(RECORD_LANGUAGE_BLOCK, buildLanguageBlock(englishLanguage("Second")));
    // The flag is set but the payload is the plain 4 bytes, page 4 and language 1. A loader that
    // tried to decode them would refuse the package.
    b.add(encodeRawRecord(RECORD_PREVIEW, RECORD_FLAG_COMPRESSED, 4, buildPreviewRecord(4, 1)));   // raw anyway
    b.addRawData(Bytes(20000, 'x'));
    Bytes whole = b.finish(runtimeStub());
    // Cuts 5000 of the 20000 data bytes. An ordinary package is refused for one missing byte; a
    // preview is exempt.
    writePackage(Bytes(whole.begin(), whole.end() - 5000));
    ASSERT_TRUE(loadPackage());
    EXPECT_TRUE(ownPackage().previewMode);
    EXPECT_EQ(ownPackage().previewPage, 4);
    // The preview record picks the language, so the usual choice of language 0 must not override
    // it.
    EXPECT_EQ(ownPackage().currentLanguage, 1);
    EXPECT_STREQ(getText(GROUP_MESSAGES, MSG_TITLE), "Second");
}

TEST_F(Loader, TruncatedDataAreaIsIncomplete) {
    PackageBuilder b = basicPackage();
    b.addRawData(Bytes(20000, 'x'));
    Bytes whole = b.finish(runtimeStub());
    // A single missing byte is enough, as the length in the file is compared with the data
    // present.
    writePackage(Bytes(whole.begin(), whole.end() - 1));
    ownPackage().silentMode = true;
    EXPECT_FALSE(loadPackage());
    // The language must be selected before the completeness check fails, or the note would have no
    // text to show.
    EXPECT_EQ(ownPackage().currentLanguage, 0) << "a language is selected for the note";
}

TEST_F(Loader, AfterRestartNeedsTheHeadAloneAndSkipsImages) {
    uint32_t w = uint32_t(GetSystemMetrics(SM_CXSCREEN)), h = uint32_t(GetSystemMetrics(SM_CYSCREEN));
    PackageBuilder b;
    b.addRecord(RECORD_PANEL_IMAGES, buildPanelImageList({}));
    // The table matches the screen exactly, so an ordinary run would load the bitmap below. The
    // null pointers checked at the end therefore show that the images were skipped.
    b.addRecord(RECORD_SCREEN_SIZES, buildScreenSizeTable({{w, h}}));
    b.addRecord(RECORD_BACKGROUND_BITMAP, bitmapOfWidth(1));
    b.addRecord(RECORD_LANGUAGE_BLOCK, buildLanguageBlock(englishLanguage()));
    b.addRecord(RECORD_ITEM_LIST, buildItemList({ItemSpec()}));
    // The head alone, as the temporary copy keeps it: everything before the data.
    b.addRawData(Bytes(100, 'x'));
    Bytes full = b.finish(runtimeStub());
    // The raw data is the last thing in the file, so the head ends 100 bytes before the end.
    uint32_t dataStart = uint32_t(full.size() - 100);
    Bytes headOnly(full.begin(), full.begin() + dataStart);

    // A non-zero value puts loadPackage into the after-restart run, where the rule is reversed:
    // the data area must be absent, and the appearance block may be missing.
    ownStartup().afterRestartLanguage = 1;
    ownPackage().silentMode = true;
    writePackage(full);
    EXPECT_FALSE(loadPackage()) << "a file that still has its data area";
    freePackageData();

    writePackage(headOnly);
    ASSERT_TRUE(loadPackage()) << "no appearance block needed";
    EXPECT_EQ(ownPackage().panelImageListData, nullptr);
    EXPECT_EQ(ownPackage().backgroundBitmapData, nullptr);
    EXPECT_EQ(ownPackage().currentItemCount, 1u);
    // The length comes from the field kept in the head, so it still says 100 although those bytes
    // are gone.
    EXPECT_EQ(ownVolume().volumeDataLength, 100u);
}

TEST_F(Loader, ErrorMessagesAreFilledWithoutFormatting) {
    LanguageBlockSpec desc = englishLanguage();
    // Format codes beyond the first %s: passed to a printf-style function, they would read
    // arguments that nobody supplied, and %n would write to memory.
    desc.groups[7][20] = "%s%s%n%x";
    PackageBuilder b;
    b.addRecord(RECORD_APPEARANCE, buildAppearanceBlock(AppearanceSpec()));
    b.addRecord(RECORD_LANGUAGE_BLOCK, buildLanguageBlock(desc));
    writePackage(b.finish(runtimeStub()));
    ASSERT_TRUE(loadPackage());
    lstrcpynA(ownStartup().errorFileName, "C:\\TEMP\\A.DLL", PATH_CAPACITY);
    // The first %s is replaced by the file name and the rest stays as text, so "%s%s%n%x" becomes
    // the name followed by "%s%n%x". A text without %s keeps its %d, and an index past the texts
    // gives an empty message.
    struct Case { int index; const char* expected; } cases[] = {
        {17, "Cannot create the following file:\nC:\\TEMP\\A.DLL"},
        {28, "Please insert disk number %d."},
        {20, "C:\\TEMP\\A.DLL%s%n%x"},
        {99, ""},
    };
    for (const Case& c : cases) {
        char message[ERROR_MESSAGE_CAPACITY];
        formatErrorMessage(message, sizeof message, c.index);
        EXPECT_STREQ(message, c.expected) << c.index;
    }
}

TEST_F(Loader, EmptyQuestionCountsAsYesWithoutABox) {
    LanguageBlockSpec desc = englishLanguage();
    desc.groups[7].resize(13);   // no texts 13 to 15: nothing to show
    PackageBuilder b;
    b.addRecord(RECORD_APPEARANCE, buildAppearanceBlock(AppearanceSpec()));
    b.addRecord(RECORD_LANGUAGE_BLOCK, buildLanguageBlock(desc));
    writePackage(b.finish(runtimeStub()));
    ASSERT_TRUE(loadPackage());
    // The result 1 means yes. A message box would wait for a click and hang the test, so returning
    // at all is part of the check.
    EXPECT_EQ(askYesNo(14, 15), 1);
}

}  // namespace
