// Helpers of the engine's end-to-end cases.
#include "tests/e2e/engine/silent_install.h"

#include <string.h>

namespace engine_e2e {

// Searches subfolders too and returns full paths. A folder that cannot be opened gives an empty
// list, the same as one with nothing left over.
std::vector<std::string> temporaryFiles(const std::string& path) {
    std::vector<std::string> left;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return left;
    do {
        std::string name = found.cFileName;
        // Following these two entries would make the recursion endless.
        if (name == "." || name == "..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            for (const std::string& s : temporaryFiles(path + "\\" + name)) left.push_back(s);
        } else if (name.size() > 4 && name.compare(name.size() - 4, 3, ".$$") == 0) {
            // Any last character counts: "in use.$$A" has 10 characters, and the three from
            // position 6 are ".$$".
            left.push_back(path + "\\" + name);
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return left;
}

// Takes kind before flags, while testItem wants flags first. The strings are widened to ten so
// that tests can assign one by index.
TestItem file(const std::string& name, const std::string& content, uint32_t kind, uint32_t flags) {
    TestItem f = testItem(name, bytesOf(content), flags, kind);
    f.strings.resize(10);
    return f;
}

static void be16(Bytes& b, unsigned v) { b.push_back(uint8_t(v >> 8)); b.push_back(uint8_t(v)); }
static void putBe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Gives Wine's or Windows' own Marlett a new name table. A missing or too short base font is
// returned as it is.
Bytes fontFile(const std::string& family, const std::string& macFullName) {
    Bytes f = readFile(windowsDir() + "\\Fonts\\marlett.ttf");
    if (f.size() < 12) return f;
    struct Record { unsigned platform, encoding, language, id; std::string text; };
    std::vector<Record> records;
    // Name records must be sorted by platform, so the Macintosh one (1) goes before the Windows
    // ones (3).
    if (!macFullName.empty()) records.push_back({1, 0, 0, 4, macFullName});
    // A zero before each character makes big-endian UTF-16, which holds for ASCII names only.
    auto utf16 = [](const std::string& s) {
        std::string out;
        for (char c : s) { out += '\0'; out += c; }
        return out;
    };
    std::string postscript;
    // PostScript names allow no spaces: "Pavo Old Face" becomes "PavoOldFace".
    for (char c : family) if (c != ' ') postscript += c;
    for (const auto& r : {std::make_pair(1u, family), std::make_pair(2u, std::string("Regular")),
                          std::make_pair(4u, family), std::make_pair(6u, postscript)})
        records.push_back({3, 1, 0x409, r.first, utf16(r.second)});
    Bytes table;
    // The third number is where the texts start: with five records, 6 + 12 * 5 = 66.
    be16(table, 0); be16(table, unsigned(records.size())); be16(table, unsigned(6 + 12 * records.size()));
    unsigned at = 0;
    for (const Record& r : records) {
        be16(table, r.platform); be16(table, r.encoding); be16(table, r.language); be16(table, r.id);
        be16(table, unsigned(r.text.size())); be16(table, at);
        at += unsigned(r.text.size());
    }
    // Same order as above, since the offsets were summed that way.
    for (const Record& r : records) table.insert(table.end(), r.text.begin(), r.text.end());
    // The new table goes at the end; the old one stays behind, unreferenced.
    while (f.size() % 4) f.push_back(0);
    unsigned tables = unsigned(f[4]) << 8 | f[5];
    for (unsigned i = 0; i < tables && 12 + 16 * (i + 1) <= f.size(); ++i) {
        uint8_t* entry = &f[12 + 16 * i];
        if (memcmp(entry, "name", 4) != 0) continue;
        // The size before appending is the offset of the new table, so this must precede
        // appendBytes, which may also move the buffer that entry points into.
        putBe32(entry + 8, uint32_t(f.size()));
        putBe32(entry + 12, uint32_t(table.size()));
    }
    appendBytes(f, table);
    return f;
}

}  // namespace engine_e2e
