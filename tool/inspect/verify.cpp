// verify: every record decoded and checked, the order the runtime needs, and
// every stream decoded against its size and checksum.
#include <ostream>
#include <set>

#include "format/install_names.h"
#include "format/record_checks.h"
#include "format/records.h"
#include "tool/defaults/ansi.h"
#include "tool/inspect/commands.h"
#include "tool/platform/errors.h"
#include "tool/defaults/hex_text.h"
#include "tool/inspect/installer_reader.h"
#include "tool/defaults/install_paths.h"

namespace {

// Gathers faults as text lines in one shared vector, so a single run reports many instead of
// stopping at the first. runVerify reads the package, then runs the record, name and stream passes
// in turn; they only append, and a vector still empty at the end makes the result OK. One
// StreamCheck serves the whole stream pass, so its set of finished streams and its totals span all
// languages. readInstaller throws when the records cannot be walked, and then no pass runs.
void recordProblems(const Installer& in, std::vector<std::string>& problems) {
    for (const RecordInfo& r : in.records) {
        if (r.type == END_RECORD) continue;
        std::string what = recordTypeName(r.type) + " record at " + std::to_string(r.offset);
        if (!r.decoded) problems.push_back(what + ": " + r.error);
        else if (r.check != RECORD_OK) problems.push_back(what + ": fails its check (" + recordCheckName(r.check) + ")");
    }
    if (!in.find(RECORD_APPEARANCE)) problems.push_back("no AppearanceBlock record");
    if (in.languages.empty()) problems.push_back("no LanguageBlock record");
    if (in.languages.size() > size_t(MAX_LANGUAGES)) problems.push_back("more than 16 languages");
    // The empty test has to come first, since front() on an empty vector is undefined. Without a
    // language, each list record is reported.
    for (const RecordInfo& r : in.records)
        if ((r.type == RECORD_ITEM_LIST || r.type == RECORD_REGISTRY_LIST) &&
            (in.languages.empty() || r.offset < in.languages.front().block->offset))
            problems.push_back(recordTypeName(r.type) + " record before the first language block");
    // The data area starts right behind the 4-byte length field: with that field at 1000 and 500
    // bytes of data, the file needs 1504 bytes. The 64-bit offset keeps the sum from wrapping at
    // 32 bits.
    if (in.lengthFieldOffset + 4 + in.firstVolumeData > in.fileSize)
        problems.push_back("the installer file is shorter than its data area");
}

// Decodes each distinct stream once; counts the streams and bytes decoded.
struct StreamCheck {
    DataArea area;
    uint64_t total;
    // Keyed by offset and packed size together, because members of one solid block share the
    // offset and are told apart by their place in it.
    std::set<std::pair<uint32_t, uint32_t>> done;
    size_t streams = 0;
    uint64_t bytes = 0;

    // Members are initialised in declaration order, so area has to stay declared above total,
    // which is computed from it.
    explicit StreamCheck(const Installer& in) : area(in), total(area.knownLength()) {}

    void check(const ItemView& v, const std::string& what, std::vector<std::string>& problems) {
        // A solid member's stream length is its place in the block.
        uint8_t method = 0;
        std::string unread;
        // For a solid member only the method byte must lie inside: a block at 100 with a member at
        // place 5000 needs 101 bytes of data area, not 5100. A failed read leaves solid false, and
        // the packed size is tested instead.
        bool solid = v.dataOffset < total && area.read(v.dataOffset, &method, 1, unread) && method == STREAM_SOLID;
        if (uint64_t(v.dataOffset) + (solid ? 1 : v.packedSize) > total) {
            problems.push_back(what + ": its stream lies beyond the data area of " + std::to_string(total) + " bytes" +
                               (area.missingVolume().empty() ? "" : " (" + area.missingVolume() + " is missing)"));
            return;
        }
        if (!done.insert({v.dataOffset, v.packedSize}).second) return;
        uint64_t size = 0;
        uint32_t sum = 0;
        std::string error;
        // The sink drops the output, as only size and checksum are compared. Size is compared
        // first, so a stream of the wrong length gives one line, not two.
        if (!decodeDataStream(area, v.dataOffset, v.packedSize, [](const uint8_t*, size_t) {}, size, sum, error))
            problems.push_back(what + ": " + error);
        else if (size != v.fileSize)
            problems.push_back(what + ": decodes to " + std::to_string(size) + " bytes, the list says " +
                               std::to_string(v.fileSize));
        else if (sum != v.checksum)
            problems.push_back(what + ": checksum " + hex32(sum) + ", the list says " + hex32(v.checksum));
        ++streams;
        bytes += size;
    }
};

// The runtime ends at an item it will not install, as at a damaged one.
void nameProblems(const Installer& in, std::vector<std::string>& problems) {
    for (size_t li = 0; li < in.languages.size(); ++li)
        for (size_t i = 0; i < in.languages[li].itemList.size(); ++i) {
            const ItemView& v = in.languages[li].itemList[i];
            std::string why = installedNameFault(v);
            if (!why.empty())
                problems.push_back("language " + std::to_string(li) + " item " + std::to_string(i) + " (" +
                                   codePageToUtf8(in.languages[li].codePage, v.strings.empty() ? "" : v.strings[0]) + "): the runtime refuses its name: " + why);
        }
}

void streamProblems(const Installer& in, StreamCheck& streams, std::vector<std::string>& problems) {
    for (size_t li = 0; li < in.languages.size(); ++li) {
        for (size_t i = 0; i < in.languages[li].itemList.size(); ++i) {
            const ItemView& v = in.languages[li].itemList[i];
            if (v.flags & (ITEM_FOLDER | ITEM_NOT_COPIED)) continue;
            std::string what = "language " + std::to_string(li) + " item " + std::to_string(i) + " (" +
                               codePageToUtf8(in.languages[li].codePage, v.strings.empty() ? "" : v.strings[0]) + ")";
            streams.check(v, what, problems);
        }
    }
}

}  // namespace

std::string installedNameFault(const ItemView& v) {
    if ((v.flags & ITEM_NOT_COPIED) && !(v.flags & ITEM_KEPT_EXISTING)) return "";
    const std::string name = v.strings.empty() ? "" : v.strings[0];
    bool below = v.destinationKind == DEST_INSTALL_PATH, folder = (v.flags & ITEM_FOLDER) != 0;
    // This test alone decides; what follows only finds the wording for a refusal.
    if (isInstalledItemName(name.c_str(), below, folder)) return "";
    std::string rest = name;
    // Outside the install path only the last component is explained, so sub\a.txt is judged as
    // a.txt.
    if (!below) rest = rest.substr(rest.find_last_of('\\') == std::string::npos ? 0 : rest.find_last_of('\\') + 1);
    if (folder && !rest.empty() && rest.back() == '\\') rest.pop_back();
    std::string why = below ? containedPathFault(rest) : fileNameFault(rest);
    // The fallback keeps the result from being empty, which callers would take for an accepted
    // name.
    return why.empty() ? "not a name Windows keeps as written" : why;
}

int runVerify(const std::string& path, std::ostream& out) {
    Installer in = readInstaller(path);
    std::vector<std::string> problems;
    recordProblems(in, problems);
    nameProblems(in, problems);
    StreamCheck streams(in);
    streamProblems(in, streams, problems);
    for (const std::string& p : problems) out << path << ": " << p << "\n";
    if (!problems.empty()) return EXIT_DAMAGED;
    out << path << ": OK (" << in.records.size() << " records, " << in.languages.size() << " languages, "
        << streams.streams << " streams, " << streams.bytes << " bytes decoded)\n";
    return EXIT_OK;
}
