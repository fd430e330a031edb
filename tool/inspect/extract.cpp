// extract: one language's items written below a folder, every target checked
// before the first byte is written.
#include <algorithm>
#include <filesystem>
#include <exception>

#include "format/record_checks.h"
#include "format/records.h"
#include "tool/defaults/ansi.h"
#include "tool/inspect/commands.h"
#include "tool/platform/errors.h"
#include "tool/platform/file_util.h"
#include "tool/inspect/installer_reader.h"
#include "tool/defaults/names.h"

namespace fs = std::filesystem;

namespace {

// Extracts one language of an installer in two passes: planTargets checks every item and works out
// its file, then writeTarget decodes the items one by one. runExtract drives both, so a refused
// name stops the command before anything is created. A Target points into the item list of the
// Installer that runExtract holds, which must therefore outlive the plan. Damage found while
// decoding stops at that item, and files finished before it stay.
struct Target { const ItemView* item; fs::path file; bool folderOnly; };

// The item's path below the folder: items outside the installation folder go
// into "_kind/" folders, flat ones to the top.
std::string relativeTarget(const ItemView& v, const std::string& name) {
    std::string rel = name;
    // The name is already UTF-8, where a backslash byte is never part of another character, so
    // replacing bytes is enough.
    std::replace(rel.begin(), rel.end(), '\\', '/');
    if (v.destinationKind == DEST_INSTALL_PATH) return rel;
    size_t slash = rel.find_last_of('/');
    std::string last = slash == std::string::npos ? rel : rel.substr(slash + 1);
    std::string kind = destinationKindName(v.destinationKind);
    // Only the last component is kept for these kinds: "sub\a.ttf" of kind "fonts" becomes
    // "_fonts/a.ttf", and of a flat kind just "a.ttf". The prefix test also catches numbered kinds
    // such as "flat (6)".
    return v.destinationKind == DEST_INSTALL_FLAT || kind.compare(0, 4, "flat") == 0 ? last : "_" + kind + "/" + last;
}

std::vector<Target> planTargets(const std::string& path, const std::string& folder, const LanguageView& l) {
    fs::path root = fs::u8path(folder);
    std::vector<Target> targets;
    // Every name the runtime would not install, reported together; none is written.
    std::string refused;
    for (const ItemView& v : l.itemList) {
        std::string why = installedNameFault(v);
        if (!why.empty())
            refused += (refused.empty() ? "" : "\n") + path + ": refusing \"" + codePageToUtf8(l.codePage, v.strings[0]) +
                       "\": the runtime would not install it: " + why;
    }
    // A name that would leave the folder is thrown at once, ahead of the refusals collected above,
    // so it is the one reported when both occur.
    for (const ItemView& v : l.itemList) {
        std::string name = codePageToUtf8(l.codePage, v.strings[0]);
        std::string why;
        if (!safeRelativePath(name, why))
            throw ToolError(EXIT_UNSAFE_PATH, path + ": refusing \"" + name + "\": " + why + " would leave " + folder);
    }
    if (!refused.empty()) throw ToolError(EXIT_UNSAFE_PATH, refused);
    for (const ItemView& v : l.itemList) {
        std::string name = codePageToUtf8(l.codePage, v.strings[0]);
        std::string rel = relativeTarget(v, name);
        fs::path walk = root;
        // Each step below the root is looked at in turn, since a link in the middle of the path
        // would lead the write elsewhere. A step that does not exist yet is no link and passes.
        for (const fs::path& part : fs::u8path(rel)) {
            walk /= part;
            std::error_code ec;
            if (fs::is_symlink(fs::symlink_status(walk, ec)))
                throw ToolError(EXIT_UNSAFE_PATH, path + ": refusing \"" + name + "\": " + walk.string() +
                                                      " is a symbolic link");
        }
        targets.push_back(Target{&v, root / fs::u8path(rel), (v.flags & ITEM_FOLDER) != 0});
    }
    return targets;
}

// Writes one file: the uninstaller's image first when it is the uninstaller,
// then its stream. It goes under a temporary name and takes its own only once
// its size and checksum are right: a damaged or cut installer, or a missing
// volume, leaves no partial file behind.
void writeTarget(const Target& t, DataArea& area, const RecordInfo* uninstaller) {
    std::error_code ec;
    // The error code is not looked at: if the folder is missing, creating the temporary file below
    // fails and throws.
    fs::create_directories(t.file.parent_path(), ec);
    AtomicOutput file(t.file.string());
    if ((t.item->status & UNINSTALLER_ITEM) && uninstaller && uninstaller->decoded) file.write(uninstaller->payload);
    uint64_t size = 0;
    uint32_t sum = 0;
    std::string error;
    // An exception from write() is kept here rather than thrown through the decoder; later chunks
    // are then ignored.
    std::exception_ptr writeError;
    bool ok = decodeDataStream(
        area, t.item->dataOffset, t.item->packedSize,
        [&](const uint8_t* d, size_t n) {
            if (writeError) return;
            try {
                file.write(d, n);
            } catch (...) {
                writeError = std::current_exception();
            }
        },
        size, sum, error);
    // Checked before `ok`, so a full disk is reported as an output error and not as a damaged
    // installer.
    if (writeError) std::rethrow_exception(writeError);
    if (!ok) throw ToolError(EXIT_DAMAGED, t.file.string() + ": " + error);
    // Both values come from the decoder, so they cover the stream alone and not the uninstaller
    // image written ahead of it. A throw here leaves the file uncommitted, and its destructor
    // removes it.
    if (size != t.item->fileSize || sum != t.item->checksum)
        throw ToolError(EXIT_DAMAGED, t.file.string() + ": size or checksum differs from the item list");
    file.commit();
}

}  // namespace

bool safeRelativePath(const std::string& name, std::string& why) {
    if (name.empty()) { why = "empty path"; return false; }
    if (name[0] == '\\' || name[0] == '/') { why = "absolute path"; return false; }
    if (name.find(':') != std::string::npos) { why = "drive letter or stream name (\":\")"; return false; }
    // Walks the components at either kind of slash. The last one ends at name.size(), which moves
    // start past the end and stops the loop.
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        // Windows drops trailing dots and spaces, so "..." and ".. " are ".." there.
        size_t keep = part.find_last_not_of(". ");
        // A component is refused only if it has nothing but dots and spaces and two dots side by
        // side: "a\..\b" fails, while "." and "..a" pass.
        if (!part.empty() && keep == std::string::npos && part.find("..") != std::string::npos) {
            why = "\"..\" component";
            return false;
        }
        start = end + 1;
    }
    return true;
}

int runExtract(const std::string& path, const std::string& folder, int language, std::ostream& out) {
    Installer in = readInstaller(path);
    // The negative test comes first, because the cast would turn -1 into a huge index.
    if (language < 0 || size_t(language) >= in.languages.size())
        throw ToolError(EXIT_USAGE, path + ": there is no language " + std::to_string(language));
    const LanguageView& l = in.languages[size_t(language)];
    // Without an intact item list neither names nor offsets can be relied on, so nothing is
    // planned.
    if (!l.items || !l.items->decoded || l.items->check != RECORD_OK)
        throw ToolError(EXIT_DAMAGED, path + ": the item list of language " + std::to_string(language) + " is damaged");
    std::vector<Target> targets = planTargets(path, folder, l);

    DataArea area(in);
    const RecordInfo* uninstaller = in.find(RECORD_UNINSTALLER);
    size_t written = 0;
    for (const Target& t : targets) {
        // Folder items have no stream to decode; they are created, even when empty, and not
        // counted.
        if (t.folderOnly) {
            std::error_code ec;
            fs::create_directories(t.file, ec);
            continue;
        }
        // Skipped only now: planTargets has already checked the names of these items too.
        if (t.item->flags & ITEM_NOT_COPIED) continue;
        writeTarget(t, area, uninstaller);
        ++written;
    }
    out << "extracted " << written << " files to " << folder << "\n";
    return EXIT_OK;
}
