// The per-case installers of the end-to-end tests.
#include "tests/support/portable/package_builder.h"

#include "format/checksum.h"
#include "tests/support/portable/language.h"

// Turns a TestProduct into the bytes of an installer. buildInstaller goes through the items once:
// entryFor puts an item's stream into the builder's data area and returns the list entry that
// points to it, so item order is also stream order. The records follow, and the builder lays
// everything out behind the runtime. The product helpers are layered: silentProduct starts from
// testLanguage, and wizardProduct starts from silentProduct and overrides what differs.
TestItem& TestItem::string(size_t index, const std::string& value) {
    if (strings.size() <= index) strings.resize(index + 1);
    strings[index] = value;
    return *this;
}

TestItem testItem(const std::string& name, const Bytes& content, uint32_t flags, uint32_t kind) {
    TestItem i;
    i.strings = {name};
    i.content = content;
    i.flags = flags;
    i.kind = kind;
    return i;
}

LanguageBlockSpec testLanguage(const std::string& title, const std::string& productName,
                               const std::string& destination) {
    LanguageBlockSpec block;
    block.productName = productName;
    block.defaultDirectory = destination;
    block.pageOrder = {0, 3, 4, 5, 6};
    // Grows the text groups to at least nine, which lets wizardProduct index its progress and
    // finish groups directly.
    addStandardTexts(block, title);
    return block;
}

TestProduct silentProduct(const std::string& title, const std::string& productName, const std::string& destination,
                          std::vector<TestItem> items) {
    TestProduct p;
    p.language = testLanguage(title, productName, destination);
    p.look.flags = appearance::FLAG_SILENT;
    p.items = std::move(items);
    return p;
}

TestProduct wizardProduct(const std::string& title, const std::string& productName, const std::string& destination,
                          std::vector<TestItem> items) {
    TestProduct p = silentProduct(title, productName, destination, std::move(items));
    // Drops FLAG_SILENT, the one flag silentProduct sets.
    p.look.flags = 0;
    // Window styles, spelled out: this file does not include windows.h.
    const uint32_t CHILD = 0x40000000 | 0x10000000, TABSTOP = 0x00010000, DEFAULT_BUTTON = 1, RIGHT = 2;
    // Every control gets CHILD, which is child and visible together; without the visible bit it
    // would exist but not show.
    auto control = [](uint16_t kind, uint16_t id, uint32_t style, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) {
        ControlSpec c;
        c.kind = kind;
        c.id = id;
        c.style = CHILD | style;
        c.left = left;
        c.top = top;
        c.right = right;
        c.bottom = bottom;
        return c;
    };
    // The 23 high buttons are centred in the bar: a bar of 47 gives top 12. Each is 75 wide and
    // placed from the right edge. At width 500 they span 248-323, 323-398 and 413-488, so the
    // first two touch and the last keeps a margin of 12.
    int32_t width = p.look.wizardWidth, top = (p.look.buttonBarHeight - 23) / 2;
    p.look.buttons = {control(3, 1045, TABSTOP, width - 252, top, width - 177, top + 23),
                      control(3, 1, TABSTOP | DEFAULT_BUTTON, width - 177, top, width - 102, top + 23),
                      control(3, 2, TABSTOP, width - 87, top, width - 12, top + 23)};
    PageLayoutSpec progress;
    progress.pageControls = {control(KIND_STATIC, 1008, 0, 10, 60, 300, 76), control(KIND_PROGRESS, 1009, 0, 10, 80, 300, 96),
                             control(KIND_STATIC, 1010, RIGHT, 310, 80, 350, 96)};
    // Keyed by the same page numbers as pageOrder below. The finish page gets no controls of its
    // own.
    p.look.layouts = {{5, progress}, {6, PageLayoutSpec()}};
    p.language.pageOrder = {5, 6};
    p.language.wizardOptions = PAGE_TITLE_IN_CAPTION;
    p.language.groups[GROUP_PROGRESS] = {"Progress"};
    p.language.groups[GROUP_FINISH].resize(1);
    // driveInstaller knows the finish page by this title at the end of the caption, so both must
    // use the same constant.
    p.language.groups[GROUP_FINISH][0] = FINISH_PAGE_TITLE;
    return p;
}

// The list entry of one item; its data goes into the builder's data area.
static ItemSpec entryFor(const TestItem& item, PackageBuilder& builder) {
    ItemSpec s;
    s.status = item.status;
    s.iconIndex = item.iconIndex;
    s.flags = item.flags;
    s.destinationKind = item.kind;
    s.versionMS = item.versionMS;
    s.versionLS = item.versionLS;
    s.languageId = item.languageId;
    for (int i = 0; i < 6; ++i) s.times[i] = item.times[i];
    s.strings = item.strings;
    // A claimed size wins over content and damage: nothing enters the data area, and offset,
    // packed size and checksum keep their defaults.
    if (item.claimedSize) {
        s.fileSize = item.claimedSize;
    } else if (!(item.flags & (ITEM_FOLDER | ITEM_NOT_COPIED))) {
        if (item.damage == UNDECODABLE || item.damage == LOST_END) {
            // The method byte announces zlib, but 0x5A follows, whose low nibble is not the 8 a
            // zlib header needs. The pattern is fixed (0x5A, 0x7F, ...), so every run gets the
            // same bytes.
            Bytes garbage = {STREAM_ZLIB};
            for (int i = 0; i < 64; ++i) garbage.push_back(uint8_t(0x5A ^ (i * 37)));
            if (item.damage == LOST_END) {
                garbage = compressStream(item.method, item.content);
                garbage.resize(garbage.size() - 4);
            }
            // Taken before the bytes are added, as the offset is where the stream begins: after
            // 100 bytes of earlier data it is 100. Packed size counts the damaged stream, while
            // file size and checksum describe the intact content, so the damage lies in the stream
            // alone.
            s.dataOffset = builder.dataSize();
            builder.addRawData(garbage);
            s.packedSize = uint32_t(garbage.size());
            s.fileSize = uint32_t(item.content.size());
            s.checksum = updateChecksum(0, item.content.data(), item.content.size());
        } else {
            DataStream d = builder.addData(item.content, item.method);
            s.dataOffset = d.offset;
            s.packedSize = d.packedSize;
            s.fileSize = d.fileSize;
            // Flipping the lowest bit gives a different checksum whatever the real one is: 0x10
            // becomes 0x11.
            s.checksum = d.checksum ^ (item.damage == WRONG_CHECKSUM ? 1u : 0u);
        }
    }
    return s;
}

BuiltInstaller buildInstaller(const TestProduct& product, const Bytes& runtime, uint32_t splitAfter) {
    PackageBuilder builder;
    std::vector<ItemSpec> entries;
    bool split = splitAfter != 0;
    for (const TestItem& item : product.items) {
        // The number of entries so far is the index of the item about to be added, so the cut
        // falls just before its stream and replaces a splitAfter passed in. For item 0 the cut is
        // at 0, which is why split is a flag of its own.
        if (int(entries.size()) == product.secondVolumeFrom) {
            split = true;
            splitAfter = builder.dataSize();
        }
        entries.push_back(entryFor(item, builder));
    }
    builder.addRecord(RECORD_APPEARANCE, buildAppearanceBlock(product.look), STREAM_ZLIB);
    builder.addRecord(RECORD_LANGUAGE_BLOCK, buildLanguageBlock(product.language), STREAM_ZLIB);
    // Has to wait for the loop, since the entries carry offsets known only once the streams are
    // added.
    builder.addRecord(RECORD_ITEM_LIST, buildItemList(entries), STREAM_ZLIB);
    if (!product.registryList.empty()) builder.addRecord(RECORD_REGISTRY_LIST, product.registryList);
    if (!product.softwareEntry.empty()) builder.addRecord(RECORD_SOFTWARE_ENTRY, product.softwareEntry, STREAM_ZLIB);
    if (product.uninstallerRecord) builder.addRecord(RECORD_UNINSTALLER, product.uninstaller, STREAM_ZLIB);
    BuiltInstaller built;
    if (split) {
        built.volumes = builder.finishVolumes(runtime, {splitAfter});
        // Counted back from the end, where volume 0 holds the first splitAfter bytes of the data
        // area: 5000 bytes with a split after 1000 give 4000.
        built.dataAreaStart = uint32_t(built.volumes[0].size() - splitAfter);
    } else {
        built.volumes = {builder.finish(runtime)};
        built.dataAreaStart = uint32_t(built.volumes[0].size() - builder.dataSize());
    }
    return built;
}
