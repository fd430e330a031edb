// [[files]] and [[folders]]: what each entry installs, where, how it is
// compressed, its flags, run event, shortcuts and languages.
#include "format/records.h"
#include "tool/platform/errors.h"
#include "tool/defaults/install_paths.h"
#include "tool/defaults/names.h"
#include "tool/project/project_parts.h"

namespace {

// Turns the names in "flags" into one bit set. A missing list gives 0, and a name given twice
// changes nothing, because the bits are ORed.
uint32_t itemFlags(TableReader& t) {
    uint32_t flags = 0;
    for (const std::string& name : t.texts("flags").value_or(std::vector<std::string>{})) {
        const FlagName* f = nullptr;
        for (const FlagName& fn : ITEM_FLAGS)
            if (name == fn.name) f = &fn;
        if (!f) {
            std::vector<std::string> known;
            for (const FlagName& fn : ITEM_FLAGS) known.push_back(fn.name);
            // fail() must not return, because f is still null here and is dereferenced just below.
            t.fail("flags", "unknown flag \"" + name + "\" (known: " + nameList(known) + ")" + didYouMean(name, known));
        }
        flags |= f->bit;
    }
    return flags;
}

// Assigns the flags rather than adding to them, so readFileRule must call this before it ORs in
// the Windows versions.
void readFolderEntry(TableReader& t, FileRule& r) {
    std::optional<std::string> path = t.text("path");
    if (!path || path->empty()) t.fail("", "a folder needs a path");
    r.destination = containedPath(t, "path", toAnsi(t, "path", *path));
    r.flags = ITEM_FOLDER;
}

// method and level are the fallbacks for an entry that names no compression or level of its own.
void readFileEntry(TableReader& t, FileRule& r, uint8_t method, int level) {
    std::optional<std::string> source = t.text("source");
    if (!source || source->empty()) t.fail("", "a file entry needs a source (a path or a glob)");
    r.pattern = *source;
    if (std::optional<std::string> base = t.text("base")) r.base = *base;
    for (const std::string& e : t.texts("excludes").value_or(std::vector<std::string>{})) {
        if (e.empty()) t.fail("excludes", "an exclude pattern cannot be empty");
        r.excludes.push_back(e);
    }
    std::string destination = ansiText(t, "destination");
    if (!destination.empty()) r.destination = containedPath(t, "destination", destination);
    r.flags = itemFlags(t);
    // The key has the last word on this bit: it is set or cleared whatever itemFlags returned, and
    // a missing key counts as true.
    if (t.boolean("set_times").value_or(true)) r.flags |= ITEM_SET_TIMES;
    else r.flags &= ~uint32_t(ITEM_SET_TIMES);
    // The position in RUN_NAMES goes into the bits from 24 up: position 2 becomes 0x02000000. No
    // "run" leaves them 0.
    r.flags |= uint32_t(t.choice("run", RUN_NAMES).value_or(0)) << 24;
    r.runArguments = ansiText(t, "run_arguments");
    std::optional<int> m = t.choice("compression", {"zlib", "bzip2", "lzma"});
    // choice() gives a position from 0 and the stored methods start at 1, so "bzip2", position 1,
    // is stored as 2.
    r.method = m ? uint8_t(*m + 1) : method;
    r.level = int(t.integer("level", 1, 9).value_or(level));
    r.group = shortcut(t, "shortcut", true);
    r.desktop = shortcut(t, "desktop_shortcut", false);
}

void readDestinationKind(TableReader& t, FileRule& r) {
    std::optional<int> kind = t.choice("kind", KIND_NAMES);
    r.kind = kind ? uint32_t(*kind) : DEST_INSTALL_PATH;
    // KIND_NAMES has empty names where a number has no kind; without this test, kind = "" would
    // match such a gap.
    if (kind && KIND_NAMES[size_t(*kind)].empty()) t.fail("kind", "unknown kind");
    if (r.kind == DEST_CUSTOM) {
        std::optional<std::string> f = t.text("folder");
        if (!f || f->empty()) t.fail("kind", "kind \"custom\" needs a folder");
        r.customFolder = packagePath(t, "folder", toAnsi(t, "folder", *f));
        if (std::string why = absoluteFolderFault(r.customFolder); !why.empty())
            t.fail("folder", "\"" + r.customFolder + "\" cannot be a custom folder: " + why);
    }
}

FileRule readFileRule(const ProjectContext& c, TableReader& t, bool folder, const std::vector<LanguagePlan>& languages,
                      uint8_t method, int level) {
    FileRule r;
    r.place = placeText(c.file, t.line(), t.path());
    r.folder = folder;
    if (folder) readFolderEntry(t, r);
    else readFileEntry(t, r, method, level);
    readDestinationKind(t, r);
    int64_t versions = t.integer("windows_versions", 0, 63).value_or(63);
    // The six version bits land in bits 13 to 18, clear of the run event: the default 63 becomes
    // 0x7E000.
    r.flags |= uint32_t(versions) << 13;
    // Has to follow readDestinationKind, since a missing "kind" becomes DEST_INSTALL_PATH there
    // and is refused here too.
    if ((r.flags & ITEM_SHARED) && r.kind == DEST_INSTALL_PATH)
        t.fail("flags", "\"shared\" counts only files outside the installation folder (kind other than \"install\")");
    if ((r.flags & (ITEM_DOCUMENT | ITEM_WAIT | ITEM_AFTER_RESTART)) && !(r.flags & ITEM_RUN_EVENT))
        t.fail("flags", "document, wait and after-restart need a run event (run = ...)");
    r.languages = languageFilter(t, languages);
    t.finish();
    return r;
}

}  // namespace

// Both tables end up in p.files, files first, each in project order. p.languages must be filled
// before this call, as each entry's language filter is read against it.
void readFileRules(const ProjectContext& c, TableReader& top, Project& p, uint8_t method, int level) {
    for (TableReader& t : top.tables("files")) p.files.push_back(readFileRule(c, t, false, p.languages, method, level));
    for (TableReader& t : top.tables("folders")) p.files.push_back(readFileRule(c, t, true, p.languages, method, level));
}
