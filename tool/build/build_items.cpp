// What the installer installs: the uninstaller item that leads every
// language's list, the items each file rule matches, and their data sources.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "format/install_names.h"
#include "format/records.h"
#include "tool/defaults/ansi.h"
#include "tool/build/build_parts.h"
#include "tool/platform/errors.h"
#include "tool/platform/file_util.h"
#include "tool/build/glob.h"
#include "tool/defaults/install_paths.h"
#include "tool/build/pe_image.h"
#include "tool/build/pe_version.h"
#include "tool/build/signing.h"

#include <random>

namespace fs = std::filesystem;

// The index returned is what PlannedItem::source holds, and solidStreams fills its places by the
// same index, so entries must keep their positions once added. Nothing is compared here; file()
// and bytes() look for duplicates first.
int DataSources::add(DataSource s) {
    list_.push_back(std::move(s));
    return int(list_.size() - 1);
}

// Rules that match the same file share one source, provided method and level agree as well: a file
// taken at level 6 by one rule and at level 9 by another is listed twice. Paths are compared as
// text.
int DataSources::file(const std::string& path, uint8_t method, int level) {
    auto key = std::make_tuple(path, method, level);
    auto it = files_.find(key);
    if (it != files_.end()) return it->second;
    DataSource s;
    s.path = path;
    s.method = method;
    s.level = level;
    return files_[key] = add(s);
}

// The content alone is the key, so for equal bytes the method of the first call stands.
int DataSources::bytes(const Bytes& data, uint8_t method) {
    auto it = bytes_.find(data);
    if (it != bytes_.end()) return it->second;
    DataSource s;
    s.bytes = data;
    s.method = method;
    return bytes_[data] = add(s);
}

Bytes uninstallerData(const std::vector<std::string>& texts, const std::string& place) {
    // Zeroed first, so that a list shorter than LOG_TEXT_COUNT leaves empty entries at the end;
    // texts beyond the count are ignored.
    LogText t[LOG_TEXT_COUNT] = {};
    for (size_t i = 0; i < size_t(LOG_TEXT_COUNT) && i < texts.size(); ++i) t[i] = logText(texts[i]);
    // The first call, without a buffer, gives the size that the second one fills. Both must get
    // the same texts and place, or the size would not fit what is written.
    Bytes out(writeUninstallerData(nullptr, 0, t, logText(place)));
    writeUninstallerData(out.data(), out.size(), t, logText(place));
    return out;
}

namespace {

// Fills strings 1 to 7, so the caller must have sized the list before. The groups become one
// string: "Tools" and "Games" give "Tools;Games". The item has a single icon index, taken from the
// group shortcut.
void setShortcutStrings(ItemSpec& it, const Shortcut& group, const Shortcut& desktop) {
    std::string groups;
    for (const std::string& g : group.groups) groups += (groups.empty() ? "" : ";") + g;
    it.strings[1] = groups;
    it.strings[2] = group.name;
    it.strings[3] = group.arguments;
    it.strings[4] = group.icon;
    it.strings[5] = desktop.name;
    it.strings[6] = desktop.arguments;
    it.strings[7] = desktop.icon;
    it.iconIndex = group.iconIndex;
}

// The item's name below its destination, in the package's code page; a name
// Windows would not install as it stands is refused.
std::string itemName(const Project& p, const FileRule& rule, const GlobMatch& m) {
    std::string name = m.relative;
    std::replace(name.begin(), name.end(), '/', '\\');
    std::string ansiName, bad;
    // Names on disk are UTF-8 here; the package holds its code page.
    if (!utf8ToCodePage(p.codePage, name, ansiName, bad))
        throw ToolError(EXIT_LIMIT, rule.place + ": file name \"" + name + "\" holds " + bad);
    // Checked after the conversion, because the runtime installs the name in the code page's
    // bytes, and before the destination is put in front: only the matched part of the path is
    // judged here.
    if (std::string why = containedPathFault(ansiName); !why.empty())
        throw ToolError(EXIT_LIMIT, rule.place + ": \"" + m.path + "\" cannot be installed under its name: " + why);
    // With destination "bin", a match "docs/a.txt" becomes "bin\docs\a.txt".
    return rule.destination.empty() ? ansiName : rule.destination + "\\" + ansiName;
}

// The longest destination among the languages that install this rule.
size_t installFolderLength(const Project& p, const std::vector<int>& only) {
    // An empty list of languages means all of them. The longest folder counts because one item has
    // to fit whichever of its languages is chosen; the result is 0 when no language applies.
    size_t longest = 0;
    for (size_t li = 0; li < p.languages.size(); ++li)
        if (only.empty() || std::find(only.begin(), only.end(), int(li)) != only.end())
            longest = std::max(longest, referenceLength(p.languages[li].block.defaultDirectory, 0));
    return longest;
}

// Every path an item makes, its shortcuts' included, fits INSTALL_PATH_LIMIT
// on a standard Windows: the runtime refuses a longer one, and the log could not hold it.
void checkInstalledLengths(const Project& p, const std::string& place, const ItemSpec& it,
                           const std::vector<int>& languages, const Shortcut& group, const Shortcut& desktop) {
    size_t installDir = installFolderLength(p, languages);
    const std::string& fileName = it.strings[0];
    // A custom destination is measured from strings[9], so callers must fill that string before
    // they call this check.
    size_t folder = it.destinationKind == DEST_CUSTOM ? referenceLength(it.strings[9], installDir)
                                                      : kindFolderLength(it.destinationKind, installDir);
    // The search starts before the last character, so the backslash that ends a folder item is not
    // taken for the separator. For "bin\sub\" (8 characters) it starts at 6 and finds 3, which
    // leaves a name of 4, "sub\".
    size_t slash = fileName.find_last_of('\\', fileName.size() > 1 ? fileName.size() - 2 : 0);
    // Below the install path the whole relative name counts; the other kinds count just its last
    // component.
    size_t name = it.destinationKind == DEST_INSTALL_PATH || slash == std::string::npos ? fileName.size()
                                                                                         : fileName.size() - slash - 1;
    if (it.flags & ITEM_NOT_COPIED) {
        folder = 2;   // beside setup.exe: a drive at least
        name = fileName.size();
    }
    auto check = [&](const std::string& what, size_t length) {
        if (length > INSTALL_PATH_LIMIT) throw ToolError(EXIT_LIMIT, place + ": " + tooLongText(what, length, p.codePage));
    };
    // The 1 is the backslash between folder and name: an item that is not copied, "readme.txt",
    // comes to 2 + 1 + 10 = 13.
    check(fileName, folder + 1 + name);
    // A group shortcut is made once in each group, so every group's path is measured by itself.
    for (const std::string& g : group.groups) check(g + "\\" + group.name, groupFolderLength(g) + 1 + group.name.size());
    if (!desktop.name.empty()) check(desktop.name, DESKTOP_LENGTH + 1 + desktop.name.size());
}

// SOURCE_DATE_EPOCH: whole seconds since 1970, up to the end of the year 9999
// (a FILETIME beyond it is no date Windows shows); anything else is refused.
std::optional<int64_t> sourceDateEpoch() {
    const char* text = std::getenv("SOURCE_DATE_EPOCH");
    if (!text) return std::nullopt;
    constexpr int64_t LAST = 253402300799;
    int64_t v = 0;
    // A variable that is set but empty is refused, unlike one that is not set.
    bool ok = *text != 0;
    for (const char* p = text; ok && *p; ++p) {
        int digit = *p - '0';
        // The bound is tested before the multiplication, so v never passes LAST. After 25340230079
        // any digit still fits; after 25340230080 even a 0 is refused, since LAST / 10 is
        // 25340230079.
        ok = digit >= 0 && digit <= 9 && v <= (LAST - digit) / 10;
        v = v * 10 + digit;
    }
    if (!ok)
        throw ToolError(EXIT_USAGE, "SOURCE_DATE_EPOCH must be a number of seconds from 0 to 253402300799 (the end "
                                    "of 9999), not \"" + std::string(text) + "\"");
    return v;
}

// FILETIMEs for ITEM_SET_TIMES: SOURCE_DATE_EPOCH when set (reproducible
// builds), else the file's last-write time; creation and access take the same
// value, since neither can be reproduced from a source tree.
uint64_t itemTime(const std::string& path, const std::string& place, std::optional<int64_t> epoch) {
    // With an epoch the file's own time is not even read, so two checkouts of the same tree give
    // the same item.
    if (epoch) return unixToFiletime(*epoch);
    uint64_t t = 0;
    if (!fileWriteTime(path, t)) throw ToolError(EXIT_INPUT, place + ": cannot read the times of " + path);
    return t;
}

// Pavo's uninstaller: named by option or project, else found beside the
// runtime or the tool. An empty result means none was found.
std::string findUninstaller(const Project& p, const BuildOptions& o, const std::string& runtimePath) {
    // The first three sources are returned without a look at the disk; a wrong path shows when
    // loadUninstaller reads it. Only the search beside the runtime and the tool tests that the
    // file exists.
    if (!o.uninstaller.empty()) return o.uninstaller;
    if (!p.uninstaller.executable.empty()) return p.uninstaller.executable;
    if (const char* env = std::getenv("PAVO_UNINSTALLER"); env && *env) return env;
    std::error_code ec;
    for (const fs::path& folder : {fs::u8path(runtimePath).parent_path(), fs::u8path(o.toolDirectory)}) {
        fs::path beside = folder / "uninstaller.exe";
        // An empty folder is skipped, since joining it would give a bare "uninstaller.exe" and
        // search the current directory.
        if (!folder.empty() && fs::is_regular_file(beside, ec)) return beside.string();
    }
    return "";
}

// The uninstaller as the signing command leaves it, through a scratch folder.
Bytes signedCopy(const SigningPlan& signing, const Bytes& image) {
    std::error_code ec;
    fs::path folder = fs::temp_directory_path(ec) / ("pavo-sign-" + std::to_string(std::random_device()()));
    fs::create_directories(folder, ec);
    if (ec) throw ToolError(EXIT_OUTPUT, folder.string() + ": " + ec.message());
    // The destructor removes the folder on every way out, also when writing, signing or reading
    // back throws. Its own errors go to a local code, because a destructor must not throw.
    struct Cleanup { fs::path f; ~Cleanup() { std::error_code e; fs::remove_all(f, e); } } cleanup{folder};
    std::string in = (folder / "uninstaller.exe").string(), out = (folder / "uninstaller.signed.exe").string();
    {
        // The inner scope ends the output object before the signing command is started on the
        // file.
        AtomicOutput file(in);
        file.write(image);
        file.commit();
    }
    signFile(signing, in, out);
    Bytes signedImage;
    if (!readWholeFile(out, signedImage) || signedImage.empty())
        throw ToolError(EXIT_OUTPUT, signing.place + ": cannot read the signed uninstaller " + out);
    return signedImage;
}

// Reads the uninstaller the build carries into the plan, or warns that there is none.
void loadUninstaller(const Project& p, const BuildOptions& o, const std::string& runtimePath, ItemPlan& plan,
                     BuildResult& result) {
    const UninstallerPlan& u = p.uninstaller;
    if (!u.present || o.noUninstaller) return;
    std::string path = findUninstaller(p, o, runtimePath);
    if (path.empty() && u.required)
        throw ToolError(EXIT_INPUT, u.place + ": no uninstaller: give executable, --uninstaller, $PAVO_UNINSTALLER, "
                                              "or put uninstaller.exe beside the runtime or pavo");
    if (path.empty()) {
        result.warnings.push_back("no uninstaller.exe beside the runtime or pavo: the installer carries no uninstaller "
                                  "(give --uninstaller, or [uninstaller] enabled = false to say so)");
        return;
    }
    // A reference into the plan: each step below replaces the image the plan carries.
    // carryUninstaller is set at the very end, when all the checks have passed.
    Bytes& image = plan.uninstallerImage;
    image = readInputFile(path, u.place);
    if (std::string other = programMismatch(image.data(), image.size(), UNINSTALLER_IDENTITY); !other.empty())
        throw ToolError(EXIT_INPUT, u.place + ": " + path + ": not the uninstaller this pavo builds for (" +
                                        UNINSTALLER_IDENTITY + " " + PROGRAM_VERSION + "): it is " + other);
    // Resources go in before the signature, which covers the image's bytes and would no longer
    // match if they changed afterwards. The identity is checked before either step, on the file as
    // it was read.
    if (uninstallerResourcesChange(p)) image = withProjectResources(image, p, ProgramRole::UNINSTALLER, path);
    if (!p.signing.command.empty()) image = signedCopy(p.signing, image);
    // It finds its log where its image ends (a signature included).
    size_t imageEnd = peImageEnd(image.data(), image.size());
    if (imageEnd == 0) throw ToolError(EXIT_INPUT, u.place + ": " + path + ": the uninstaller's image is cut short");
    // An image that ends at 4900 in 5000 bytes is refused with "100 bytes follow". The test comes
    // after signing, so it judges the bytes that will be carried.
    if (imageEnd != image.size())
        throw ToolError(EXIT_INPUT, path + ": " + std::to_string(image.size() - imageEnd) +
                                        " bytes follow the uninstaller's image; it would not find its log");
    plan.carryUninstaller = true;
    result.uninstaller = path;
}

// One data stream per distinct set of texts: languages that share them share it.
void planUninstallerItems(const Project& p, ItemPlan& plan) {
    const UninstallerPlan& u = p.uninstaller;
    // Sized before the early return, so there is an entry for each language even when no
    // uninstaller is carried.
    plan.uninstallerItems.resize(p.languages.size());
    if (!plan.carryUninstaller) return;
    for (size_t li = 0; li < p.languages.size(); ++li) {
        PlannedItem& item = plan.uninstallerItems[li];
        item.source = plan.sources.bytes(uninstallerData(p.languages[li].uninstallerTexts, u.fileName), p.method);
        item.place = u.place;
        item.desc.status = UNINSTALLER_ITEM;
        item.desc.flags = ITEM_WINDOWS_VERSIONS;
        // Nine strings, 0 to 8, is the plain layout; a tenth, at index 9, is added in folderItem
        // and fileItem for DEST_CUSTOM alone.
        item.desc.strings.assign(9, "");
        item.desc.strings[0] = u.fileName;
        setShortcutStrings(item.desc, u.group, Shortcut());
        // Measured against this language's default folder alone, since each language has an
        // uninstaller item of its own.
        checkInstalledLengths(p, u.place, item.desc, {int(li)}, u.group, Shortcut());
    }
}

PlannedItem folderItem(const Project& p, const FileRule& rule) {
    PlannedItem pi;
    pi.place = rule.place;
    pi.desc.flags = rule.flags;
    pi.desc.destinationKind = rule.kind;
    pi.desc.strings.assign(rule.kind == DEST_CUSTOM ? 10 : 9, "");
    // The closing backslash is what makes this a folder: destination "docs" gives "docs\". No
    // source is set, as a folder has no data.
    pi.desc.strings[0] = rule.destination + "\\";
    if (rule.kind == DEST_CUSTOM) pi.desc.strings[9] = rule.customFolder;
    checkInstalledLengths(p, rule.place, pi.desc, rule.languages, Shortcut(), Shortcut());
    return pi;
}

void setVersion(const FileRule& rule, const GlobMatch& m, ItemSpec& it) {
    // The whole file is read for its version, apart from the later compression, so this runs just
    // for rules that ask for a version or language check.
    Bytes image = readInputFile(m.path, rule.place);
    PeVersion v;
    if (!readPeVersion(image.data(), image.size(), v))
        throw ToolError(EXIT_PROJECT, rule.place + ": " + m.path +
                                          " has no version resource, which check-version and check-language need");
    it.versionMS = v.fileVersionMS;
    it.versionLS = v.fileVersionLS;
    it.languageId = v.languageId;
}

PlannedItem fileItem(const Project& p, const FileRule& rule, const GlobMatch& m, DataSources& sources,
                     std::optional<int64_t> epoch) {
    PlannedItem pi;
    pi.place = rule.place;
    ItemSpec& it = pi.desc;
    it.flags = rule.flags;
    it.destinationKind = rule.kind;
    it.strings.assign(rule.kind == DEST_CUSTOM ? 10 : 9, "");
    it.strings[0] = itemName(p, rule, m);
    setShortcutStrings(it, rule.group, rule.desktop);
    it.strings[8] = rule.runArguments;
    if (rule.kind == DEST_CUSTOM) it.strings[9] = rule.customFolder;
    checkInstalledLengths(p, rule.place, it, rule.languages, rule.group, rule.desktop);
    // An item that is not copied gets no source, so its file never enters the data area.
    if (!(rule.flags & ITEM_NOT_COPIED)) pi.source = sources.file(m.path, rule.method, rule.level);
    if (rule.flags & (ITEM_CHECK_VERSION | ITEM_CHECK_LANGUAGE)) setVersion(rule, m, it);
    if (rule.flags & ITEM_SET_TIMES) {
        uint64_t t = itemTime(m.path, rule.place, epoch);
        // Three FILETIMEs of two words each, the low word first: 0x019DB1DED53E8000, the start of
        // 1970, is stored as 0xD53E8000 and then 0x019DB1DE, three times over.
        for (int k = 0; k < 3; ++k) {
            it.times[2 * k] = uint32_t(t);
            it.times[2 * k + 1] = uint32_t(t >> 32);
        }
    }
    return pi;
}

std::vector<PlannedItem> ruleItems(const Project& p, const FileRule& rule, DataSources& sources,
                                   std::optional<int64_t> epoch) {
    if (rule.folder) return {folderItem(p, rule)};
    std::vector<GlobMatch> matches = expandGlob(p.folder, rule.pattern, rule.base, rule.place);
    if (!rule.excludes.empty())
        matches.erase(std::remove_if(matches.begin(), matches.end(),
                                     [&](const GlobMatch& m) { return excludedBy(rule.excludes, p.folder, m.path); }),
                      matches.end());
    // Counted after the excludes, so a pattern that matches three files passes if two of them are
    // excluded. Several matches would all make a shortcut of the same name, and none would leave
    // it without a target.
    if ((!rule.group.name.empty() || !rule.desktop.name.empty()) && matches.size() != 1)
        throw ToolError(EXIT_PROJECT, rule.place + ": a shortcut needs a source that matches exactly one file (\"" +
                                          rule.pattern + "\" matches " + std::to_string(matches.size()) + ")");
    std::vector<PlannedItem> out;
    out.reserve(matches.size());
    for (const GlobMatch& m : matches) out.push_back(fileItem(p, rule, m, sources, epoch));
    return out;
}

}  // namespace

ItemPlan planItems(const Project& p, const BuildOptions& o, const std::string& runtimePath, BuildResult& result) {
    ItemPlan plan;
    // Read before any file, so a bad SOURCE_DATE_EPOCH stops the build at once, even when no rule
    // sets times.
    std::optional<int64_t> epoch = sourceDateEpoch();
    // The uninstaller item leads every language's list, and its data the data area.
    loadUninstaller(p, o, runtimePath, plan, result);
    // This must come before the rules: sources are numbered in the order they are added, and that
    // order becomes the order of the data area.
    planUninstallerItems(p, plan);
    for (const FileRule& rule : p.files) plan.ruleItems.push_back(ruleItems(p, rule, plan.sources, epoch));
    plan.sources.endPlanning();
    return plan;
}

// Turns the sources into the streams to compress and notes in places where each source went: its
// stream and, inside a solid block, its member number, else -1. With blockBytes 0 no source joins
// a block, and stream numbers equal source numbers.
std::vector<DataSource> solidStreams(const std::vector<DataSource>& sources, uint64_t blockBytes,
                                     std::vector<SourcePlace>& places) {
    std::vector<DataSource> streams;
    places.assign(sources.size(), SourcePlace());
    int open = -1;              // the block being filled
    uint64_t filled = 0;
    for (size_t i = 0; i < sources.size(); ++i) {
        const DataSource& s = sources[i];
        std::error_code ec;
        uint64_t size = s.path.empty() ? 0 : fs::file_size(fs::u8path(s.path), ec);
        // Empty files and files of a block's size or more keep their own
        // streams; so does anything between, which closes the block. Files
        // that do not compress stay in: taken out, each would close a block
        // (measured: the blocks lose more than LZMA spends on such bytes).
        bool member = blockBytes && s.method == STREAM_LZMA && !s.path.empty() && !ec && size > 0 && size < blockBytes;
        if (!member) {
            open = -1;
            places[i].stream = streams.size();
            streams.push_back(s);
            continue;
        }
        // With blocks of 100 bytes, files of 60 and 30 share one; a file of 20 would make 110 and
        // opens the next. A change of level does the same, as a stream has one level.
        if (open >= 0 && (filled + size > blockBytes || streams[size_t(open)].level != s.level)) open = -1;
        if (open < 0) {
            open = int(streams.size());
            DataSource block;
            block.method = STREAM_LZMA;
            block.level = s.level;
            streams.push_back(block);
            filled = 0;
        }
        // Taken after the push_back above, which may move the vector's elements and would leave an
        // earlier reference dangling.
        DataSource& block = streams[size_t(open)];
        places[i] = SourcePlace{size_t(open), int(block.members.size()), 0};
        block.members.push_back(s);
        filled += size;
    }
    // A block of one file is that file's stream.
    for (size_t i = 0; i < sources.size(); ++i) {
        DataSource& st = streams[places[i].stream];
        if (places[i].member >= 0 && st.members.size() == 1) {
            // The copy is needed because the member lives inside st: assigning it directly would
            // overwrite the vector that holds it during the assignment.
            DataSource alone = st.members[0];
            st = alone;
            places[i].member = -1;
        }
    }
    return streams;
}

uint64_t placeStreams(ItemPlan& plan, const std::vector<CompressedData>& packed, const std::vector<SourcePlace>& places) {
    // Streams lie in the data area in order of first use.
    uint64_t dataLength = packed.empty() ? 0 : packed.back().offset + packed.back().packedSize;
    // Checked before fill narrows offsets and sizes to 32 bits. The last stream's end is the
    // length of the area, which relies on packed being in offset order.
    if (dataLength > 0xFFFFFFFFull) throw ToolError(EXIT_LIMIT, "the data area would exceed 4 GB");
    auto fill = [&](PlannedItem& pi) {
        if (pi.source < 0) return;
        const SourcePlace& at = places[size_t(pi.source)];
        const CompressedData& c = packed[at.stream];
        pi.desc.dataOffset = uint32_t(c.offset);
        pi.desc.packedSize = uint32_t(c.packedSize);
        pi.desc.fileSize = c.fileSize;
        pi.desc.checksum = c.checksum;
        if (at.member >= 0) {
            uint32_t offset = 0;
            for (int k = 0; k < at.member; ++k) offset += c.memberSizes[size_t(k)];
            // For a member of a solid block packedSize holds its offset in the unpacked block
            // instead, while dataOffset still points at the block. With member sizes 100, 50 and
            // 70 the third gets packedSize 150 and fileSize 70.
            pi.desc.packedSize = offset;
            pi.desc.fileSize = c.memberSizes[size_t(at.member)];
            pi.desc.checksum = c.memberChecksums[size_t(at.member)];
        }
    };
    for (PlannedItem& pi : plan.uninstallerItems) fill(pi);
    for (auto& list : plan.ruleItems)
        for (PlannedItem& pi : list) fill(pi);
    return dataLength;
}
