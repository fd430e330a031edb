// Reader, checks and data-stream writer of the uninstaller's record chain.
#include "format/uninstall_log.h"

#include <string.h>

#include "format/install_names.h"
#include "format/protected_keys.h"

namespace {

// Works on ASCII letters alone and ignores the locale, so bytes above 0x7F have to match exactly.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool sameTextIgnoringCase(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

// Returns a view into the chain, neither copied nor terminated, so the chain must outlive it. A
// length that runs past the end yields an empty text, which looks like a genuine empty one:
// callers tell them apart by c.bad.
LogText readText(ByteCursor& c) {
    LogText t{nullptr, readU16(c)};
    t.at = reinterpret_cast<const char*>(c.at);
    if (!skipBytes(c, t.length)) t.length = 0;
    return t;
}

bool hasNul(LogText t) { return t.length && memchr(t.at, 0, t.length) != nullptr; }

bool hasControlCharacter(LogText t) {
    for (size_t i = 0; i < t.length; ++i)
        if (static_cast<unsigned char>(t.at[i]) < 0x20) return true;
    return false;
}

// Components separated by single backslashes, each one an installation may
// create (DBCS trail bytes may be 0x5C, which only makes this stricter); at
// least `minimum` of them.
bool validComponents(const char* at, size_t n, int minimum) {
    int count = 0;
    size_t start = 0;
    // Running to i == n closes the last component as if a backslash followed it.
    // "bin\Uninstal.exe" gives components of 3 and 12 characters, so count ends at 2.
    for (size_t i = 0; i <= n; ++i) {
        if (i < n && at[i] != '\\') continue;
        if (!isInstallComponent(at + start, i - start)) return false;
        ++count;
        start = i + 1;
    }
    return n == 0 ? minimum == 0 : count >= minimum;
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Counts backslashes plus one, so the two leading ones of a share count as well: "C:" gives 1,
// "C:\a" 2, "\\server\share" 4 and "\\server\share\a" 5. The limits of 2 and 5 in the checks below
// rest on this.
int countComponents(LogText key) {
    int n = 1;
    for (uint16_t i = 0; i < key.length; ++i) n += key.at[i] == '\\';
    return n;
}

// The cursor comes by value, so the caller's own stays at the first record. *relative is set but
// not cleared here, which lets one flag collect the answer over several installations.
bool checkFileRecords(ByteCursor c, uint32_t count, bool* relative) {
    for (uint32_t i = 0; i < count; ++i) {
        LogFileEntry e;
        e.folder = readText(c);
        e.name = readText(c);
        e.attributes = readU8(c);
        if (c.bad) return false;
        int kind = classifyLogFolder(e.folder);
        if (kind == LOG_FOLDER_BAD) return false;
        // An empty name is legal and marks a record for the folder itself.
        if (e.name.length ? !validLogName(e.name) : hasNul(e.name)) return false;
        // A folder record names the folder itself: never a drive or share root.
        if (!e.name.length && kind == LOG_FOLDER_ABSOLUTE && countComponents(e.folder) < 2) return false;
        if (!e.name.length && kind == LOG_FOLDER_ABSOLUTE && e.folder.at[0] == '\\' && countComponents(e.folder) < 5)
            return false;
        // Composed only to see whether it fits; the result is dropped. "C:" stands in as a very
        // short installation folder, so ".\sub" with "a.txt" is tried as "C:\sub\a.txt".
        char path[LOG_PATH_CAPACITY];
        // The longest installation folder is unknown here; a path that cannot
        // fit even alone is refused.
        if (!composeLogPath(path, sizeof path, kind == LOG_FOLDER_RELATIVE ? "C:" : "", e.folder, e.name)) return false;
        if (kind == LOG_FOLDER_RELATIVE) *relative = true;
    }
    // Bytes left after the last record mean that count and record size disagree, so the section is
    // refused.
    return c.left == 0;
}

bool checkShortcuts(ByteCursor c, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        LogShortcut s;
        s.depth = readU8(c);
        s.folder = readText(c);
        s.name = readText(c);
        if (c.bad) return false;
        // Unlike file records, a shortcut has to name an absolute folder and a name of its own.
        if (classifyLogFolder(s.folder) != LOG_FOLDER_ABSOLUTE || !validLogName(s.name)) return false;
        if (countComponents(s.folder) < 2) return false;
        char path[LOG_PATH_CAPACITY];
        if (!composeLogPath(path, sizeof path, "", s.folder, s.name)) return false;
    }
    return c.left == 0;
}

// Created folders: absolute, never a drive or share root, each fits a path.
bool checkCreatedFolders(ByteCursor c, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        LogText f = readText(c);
        // A folder of up to 259 characters passes, which leaves room for the terminator in a
        // LOG_PATH_CAPACITY buffer.
        if (c.bad || classifyLogFolder(f) != LOG_FOLDER_ABSOLUTE || f.length >= LOG_PATH_CAPACITY) return false;
        if (countComponents(f) < (f.at[0] == '\\' ? 5 : 2)) return false;
    }
    return c.left == 0;
}

// One registry record of the list; 0 when it is fine.
int checkRegistryRecord(uint16_t type, ByteCursor c) {
    // An options record is exactly 12 bytes. Its first number has to be the list version; the
    // other eight bytes are not looked at.
    if (type == LOG_REGISTRY_OPTIONS) {
        if (c.left != 12 || readU32(c) != LOG_REGISTRY_LIST_VERSION) return LOG_BAD_REGISTRY;
        return LOG_OK;
    }
    LogRegistryAction a;
    a.action = readU32(c);
    a.root = readU32(c);
    a.key = readText(c);
    // Value and depth are stored for LOG_DELETE_VALUE only. For other actions both fields stay
    // unset, so the code below must not read them before it has dealt with those actions.
    if (a.action == LOG_DELETE_VALUE) {
        a.value = readText(c);
        a.depth = readU32(c);
    }
    if (c.bad) return LOG_TRUNCATED;
    if (c.left != 0) return LOG_BAD_REGISTRY;
    if (a.action != LOG_DELETE_KEY && a.action != LOG_DELETE_VALUE) return LOG_BAD_REGISTRY;
    if (a.root < LOG_ROOT_FIRST || a.root > LOG_ROOT_LAST) return LOG_BAD_REGISTRY;
    int kind = classifyRegistryKey(a.root, a.key.at, a.key.length);
    // Deleting a whole key is also allowed for an uninstall entry, while deleting a value requires
    // KEY_OWN.
    if (a.action == LOG_DELETE_KEY) return kind == KEY_OWN || kind == KEY_UNINSTALL_ENTRY ? LOG_OK : LOG_BAD_REGISTRY;
    // An empty value name passes, as it means the key's default value. The depth may not exceed
    // the levels removableKeyLevels grants for this key, so clearing empty parents stops there.
    if (kind != KEY_OWN || hasNul(a.value) || a.depth > removableKeyLevels(a.root, a.key.at, a.key.length))
        return LOG_BAD_REGISTRY;
    return LOG_OK;
}

}  // namespace

size_t certificateEntryOffset(const uint8_t* file, size_t size) {
    if (size < 0x40 || file[0] != 'M' || file[1] != 'Z') return 0;
    uint32_t pe = getU32(file + 0x3C);
    // 24 is the PE signature plus the COFF header, 96 the fixed part of a PE32 optional header,
    // and 8 * 5 the data directories 0 to 4. Testing pe > size first keeps size - pe from
    // wrapping.
    if (pe > size || size - pe < 24 + 96 + 8 * 5 || memcmp(file + pe, "PE\0\0", 4) != 0) return 0;
    // 0x10B marks PE32. A PE32+ image, whose directories lie further on, gives 0.
    if (getU16(file + pe + 20) < 96 + 8 * 5 || getU16(file + pe + 24) != 0x10B) return 0;
    // Skips directories 0 to 3: with pe at 128 the entry is at 280.
    return size_t(pe) + 24 + 96 + 8 * 4;
}

size_t signatureLength(const uint8_t* file, size_t size, size_t table) {
    // WIN_CERTIFICATE: u32 length, u16 revision, u16 type, then a DER SEQUENCE.
    if (table > size || size - table < 8 + 2) return 0;
    const uint8_t* der = file + table + 8;
    if (der[0] != 0x30) return 0;
    // A DER length below 0x80 is the content size itself. Otherwise the low seven bits say how
    // many big-endian length bytes follow.
    uint64_t content = der[1], head = 2;
    if (content & 0x80) {
        unsigned n = der[1] & 0x7F;
        // Zero length bytes would be the indefinite form, which DER does not allow. At most four
        // keep content within 32 bits, so the 64-bit sum below cannot overflow.
        if (n == 0 || n > 4 || size - table < 8 + 2 + n) return 0;
        content = 0;
        for (unsigned i = 0; i < n; ++i) content = content << 8 | der[2 + i];
        head += n;
    }
    // For 30 82 01 F5 the content is 501 and head is 4: 8 + 4 + 501 = 513, rounded up to 520. The
    // rounded size has to fit in the file too.
    uint64_t total = (8 + head + content + 7) & ~uint64_t(7);
    return total <= size - table ? size_t(total) : 0;
}

size_t peImageEnd(const uint8_t* file, size_t size) {
    if (size < 0x40 || file[0] != 'M' || file[1] != 'Z') return 0;
    uint32_t pe = getU32(file + 0x3C);
    if (pe > size || size - pe < 24 || memcmp(file + pe, "PE\0\0", 4) != 0) return 0;
    unsigned sections = getU16(file + pe + 6);
    unsigned optionalSize = getU16(file + pe + 20);
    size_t table = size_t(pe) + 24 + optionalSize;
    // Dividing the remaining bytes by the 40 of a section header proves the whole table is inside
    // the file before the loop reads it.
    if (table > size || sections > (size - table) / 40) return 0;
    uint64_t end = table + uint64_t(sections) * 40;   // headers end
    for (unsigned i = 0; i < sections; ++i) {
        const uint8_t* s = file + table + 40 * i;
        uint32_t rawSize = getU32(s + 16), rawAt = getU32(s + 20);
        // Takes the furthest end, since sections need not be stored in table order. Sections
        // without raw data are passed over because their offset means nothing, and the 64-bit sum
        // cannot wrap.
        if (rawSize && uint64_t(rawAt) + rawSize > end) end = uint64_t(rawAt) + rawSize;
    }
    // A signature (certificate table, data directory 4 of a PE32 image) sits
    // right after the sections and belongs to the image; a table that reaches
    // beyond the signature holds the log.
    if (size_t entry = certificateEntryOffset(file, size)) {
        uint32_t at = getU32(file + entry), length = getU32(file + entry + 4);
        // The table counts only when it starts at the image end rounded up to 8: an end of 0x1234
        // requires 0x1238. A table anywhere else leaves end as it is.
        if (length && at == ((end + 7) & ~uint64_t(7))) {
            size_t own = signatureLength(file, size, at);
            // With a table length of 6000 and a signature of 5120, the image ends at + 5120 and
            // the chain starts there. When the signature cannot be read (own is 0), the table's
            // length is used.
            end = uint64_t(at) + (own && own < length ? own : length);
        }
    }
    // Compared in 64 bits before narrowing, so a cut-off file or an absurd offset gives 0.
    return end <= size ? size_t(end) : 0;
}

// Checks form only. "C:" and "\\server\share" count as absolute, so callers that must refuse roots
// also use countComponents. ".\" and "C:\" are bad, because at least one component has to follow
// the backslash.
int classifyLogFolder(LogText f) {
    if (hasNul(f) || f.length == 0) return LOG_FOLDER_BAD;
    if (f.at[0] == '.') {
        if (f.length == 1) return LOG_FOLDER_RELATIVE;
        if (f.at[1] != '\\') return LOG_FOLDER_BAD;
        return validComponents(f.at + 2, f.length - 2u, 1) ? LOG_FOLDER_RELATIVE : LOG_FOLDER_BAD;
    }
    if (f.length >= 2 && isLetter(f.at[0]) && f.at[1] == ':') {
        if (f.length == 2) return LOG_FOLDER_ABSOLUTE;
        if (f.at[2] != '\\') return LOG_FOLDER_BAD;
        return validComponents(f.at + 3, f.length - 3u, 1) ? LOG_FOLDER_ABSOLUTE : LOG_FOLDER_BAD;
    }
    if (f.length > 2 && f.at[0] == '\\' && f.at[1] == '\\')
        return validComponents(f.at + 2, f.length - 2u, 2) ? LOG_FOLDER_ABSOLUTE : LOG_FOLDER_BAD;
    return LOG_FOLDER_BAD;
}

bool validLogName(LogText name) { return !hasNul(name) && isInstallComponent(name.at, name.length); }

// Looks only at the folder's first character, so the folder must have passed classifyLogFolder.
// "C:\App", ".\sub" and "a.txt" give "C:\App\sub\a.txt". On failure out may hold the part that
// fitted, so it must not be used.
bool composeLogPath(char* out, size_t capacity, const char* installFolder, LogText folder, LogText name) {
    size_t used = 0;
    auto put = [&](const char* at, size_t n) {
        // Using >= keeps a byte for the terminator. As used stays below capacity, the subtraction
        // cannot wrap.
        if (n >= capacity - used) return false;
        memcpy(out + used, at, n);
        used += n;
        out[used] = 0;
        return true;
    };
    if (capacity == 0) return false;
    out[0] = 0;
    const char* rest = folder.at;
    size_t restLength = folder.length;
    if (folder.length && folder.at[0] == '.') {
        if (!put(installFolder, strlen(installFolder))) return false;
        // Drops the dot but keeps the backslash after it, which then joins the installation folder
        // to the rest.
        rest = folder.at + 1;
        restLength = folder.length - 1u;
    }
    if (!put(rest, restLength)) return false;
    if (name.length && !(put("\\", 1) && put(name.at, name.length))) return false;
    return true;
}

bool installFolderFromPlace(char* out, size_t capacity, const char* selfPath, LogText place) {
    size_t n = strlen(selfPath);
    // At least one character has to remain for the folder in front of the backslash.
    if (place.length == 0 || n <= place.length + 1u) return false;
    // "C:\App\bin\Uninstal.exe" has 23 characters and the place "bin\Uninstal.exe" 16, so the
    // folder is the first 6, "C:\App". The backslash test below stops a place from matching the
    // tail of a longer name.
    size_t folderLength = n - place.length - 1;
    if (selfPath[folderLength] != '\\' || !sameTextIgnoringCase(selfPath + folderLength + 1, place.at, place.length))
        return false;
    if (folderLength >= capacity) return false;
    memcpy(out, selfPath, folderLength);
    out[folderLength] = 0;
    return true;
}

int readUninstallLog(const uint8_t* chain, size_t size, UninstallLog* log) {
    ByteCursor c = makeCursor(chain, size);
    UninstallLog& out = *log;
    // Set before the first return, so these fields are defined even when the chain turns out
    // unreadable.
    out.uninstallerPlace = LogText{"", 0};
    out.relativeRecords = false;
    out.installationCount = 0;
    out.textsRead = false;

    // The texts record comes first: it is where the tool's data stream starts.
    if (c.left < RECORD_HEADER_SIZE) return LOG_TRUNCATED;
    PackageRecordHeader h = decodeRecordHeader(c.at);
    if (h.type != LOG_UNINSTALLER_TEXTS || h.flags != 0) return LOG_BAD_TEXTS;
    skipBytes(c, RECORD_HEADER_SIZE);
    if (h.size > c.left) return LOG_TRUNCATED;
    // A cursor of its own confines the strings to this record: a wrong length cannot reach into
    // the next one.
    ByteCursor texts = makeCursor(c.at, h.size);
    skipBytes(c, h.size);
    readU16(texts);
    uint16_t textCount = readU16(texts);
    if (texts.bad || textCount < LOG_TEXT_COUNT) return LOG_BAD_TEXTS;
    // Extra texts beyond LOG_TEXT_COUNT are read and dropped, but they must still be well formed.
    for (int i = 0; i < textCount; ++i) {
        LogText t = readText(texts);
        if (i < LOG_TEXT_COUNT) out.texts[i] = t;
    }
    if (texts.bad) return LOG_BAD_TEXTS;
    out.textsRead = true;

    // These flags enforce the order within an installation: files, then optional shortcuts,
    // registry records and created folders, then the installed-at record that closes it.
    bool inInstallation = false, registryStarted = false, shortcutsSeen = false, paddingAllowed = false;
    LogInstallation* current = nullptr;
    for (;;) {
        if (c.left < RECORD_HEADER_SIZE) return LOG_TRUNCATED;
        h = decodeRecordHeader(c.at);
        skipBytes(c, RECORD_HEADER_SIZE);
        if (h.type == END_RECORD) {
            // The one end header is the last thing in the file.
            if (h.size != 0 || c.left != 0 || inInstallation) return LOG_BAD_RECORD;
            if (!(h.flags & END_FLAG_LOG_COMPLETE) || out.installationCount == 0) return LOG_NOT_COMPLETE;
            return LOG_OK;
        }
        if (h.flags != 0 && !(h.type == LOG_INSTALLED_AT && h.flags == LOG_FLAG_VIEW_64)) return LOG_BAD_RECORD;
        if (h.size > c.left) return LOG_TRUNCATED;
        ByteCursor body = makeCursor(c.at, h.size);
        skipBytes(c, h.size);
        // Permission to pad lasts for one record, so a second padding record in a row is refused.
        bool mayPad = paddingAllowed;
        paddingAllowed = false;
        switch (h.type) {
        case LOG_UNINSTALLER_PLACE:
            if (inInstallation || out.uninstallerPlace.length) return LOG_BAD_RECORD;
            readU16(body);
            out.uninstallerPlace = readText(body);
            if (body.bad || body.left != 0) return LOG_TRUNCATED;
            // Its own folder may be below the installation folder ("bin\Uninstal.exe").
            if (!out.uninstallerPlace.length || hasNul(out.uninstallerPlace) ||
                !validComponents(out.uninstallerPlace.at, out.uninstallerPlace.length, 1))
                return LOG_BAD_PATH;
            break;
        case LOG_INSTALLED_FILES: {
            // Each installation ends with the record of where it put the uninstaller.
            if (inInstallation) return LOG_BAD_RECORD;
            if (out.installationCount == MAX_LOG_INSTALLATIONS) return LOG_TOO_MANY;
            current = &out.installations[out.installationCount++];
            uint32_t count = readU32(body);
            if (body.bad) return LOG_TRUNCATED;
            // A file record takes at least 5 bytes: two empty texts of 2 and the attributes. With
            // 12 bytes left a count of 3 is refused before the loop starts.
            if (count > body.left / 5) return LOG_BAD_RECORD;
            current->files = LogSection{body.at, body.left, count};
            // Optional sections start out empty, so iterating over one that is absent ends at
            // once. view64 is not set until the installed-at record.
            current->shortcuts = LogSection{body.at, 0, 0};
            current->registry = LogSection{c.at, 0, 0};
            current->installedAt = LogText{"", 0};
            current->createdFolders = LogSection{body.at, 0, 0};
            current->foldersLogged = false;
            if (!checkFileRecords(body, count, &out.relativeRecords)) return LOG_BAD_PATH;
            inInstallation = true;
            registryStarted = shortcutsSeen = false;
            break;
        }
        case LOG_SHORTCUTS: {
            if (!inInstallation || registryStarted || shortcutsSeen || current->foldersLogged) return LOG_BAD_RECORD;
            uint32_t count = readU32(body);
            if (body.bad) return LOG_TRUNCATED;
            if (count > body.left / 5) return LOG_BAD_RECORD;
            current->shortcuts = LogSection{body.at, body.left, count};
            if (!checkShortcuts(body, count)) return LOG_BAD_PATH;
            shortcutsSeen = true;
            break;
        }
        case LOG_REGISTRY_OPTIONS:
        case LOG_REGISTRY_KEY: {
            if (!inInstallation || current->foldersLogged) return LOG_BAD_RECORD;
            int rc = checkRegistryRecord(h.type, body);
            if (rc != LOG_OK) return rc;
            // Steps back over the header, because nextRegistryAction reads whole records, unlike
            // the other iterators.
            if (!registryStarted) current->registry.at = body.at - RECORD_HEADER_SIZE;
            registryStarted = true;
            // Registry records of an installation are contiguous, as the order rules admit nothing
            // between them, so the section simply grows to the current position. Its size includes
            // options records, its count does not.
            current->registry.size = size_t(c.at - current->registry.at);
            if (h.type == LOG_REGISTRY_KEY) ++current->registry.count;
            break;
        }
        case LOG_CREATED_FOLDERS: {
            // After the registry list, before where the uninstaller was put.
            if (!inInstallation || current->foldersLogged) return LOG_BAD_RECORD;
            uint32_t count = readU32(body);
            if (body.bad) return LOG_TRUNCATED;
            // Each folder takes at least the 2 bytes of its length.
            if (count > body.left / 2) return LOG_BAD_RECORD;
            current->createdFolders = LogSection{body.at, body.left, count};
            if (!checkCreatedFolders(body, count)) return LOG_BAD_PATH;
            current->foldersLogged = true;
            break;
        }
        case LOG_INSTALLED_AT:
            if (!inInstallation) return LOG_BAD_RECORD;
            readU16(body);
            current->installedAt = readText(body);
            current->view64 = h.flags == LOG_FLAG_VIEW_64;
            if (body.bad || body.left != 0) return LOG_TRUNCATED;
            // Only compared with the uninstaller's own path; never a file to remove.
            if (!current->installedAt.length || current->installedAt.length >= LOG_PATH_CAPACITY ||
                hasControlCharacter(current->installedAt))
                return LOG_BAD_PATH;
            inInstallation = false;
            paddingAllowed = true;
            break;
        case LOG_PADDING:
            // Only right after an installation's sections, and less than 8 bytes.
            if (!mayPad || h.size >= 8) return LOG_BAD_RECORD;
            break;
        default:
            return LOG_BAD_RECORD;
        }
    }
}

// Has to read the fields in the same order as checkFileRecords. False means the end for a checked
// section. The texts point into the chain.
bool nextFileEntry(ByteCursor& c, LogFileEntry& e) {
    if (c.left == 0) return false;
    e.folder = readText(c);
    e.name = readText(c);
    e.attributes = readU8(c);
    return !c.bad;
}

bool nextShortcut(ByteCursor& c, LogShortcut& s) {
    if (c.left == 0) return false;
    s.depth = readU8(c);
    s.folder = readText(c);
    s.name = readText(c);
    return !c.bad;
}

bool nextCreatedFolder(ByteCursor& c, LogText& folder) {
    if (c.left == 0) return false;
    folder = readText(c);
    return !c.bad;
}

// Start the cursor at the section's at and size, where a record header is expected.
bool nextRegistryAction(ByteCursor& c, LogRegistryAction& a) {
    while (c.left >= RECORD_HEADER_SIZE) {
        PackageRecordHeader h = decodeRecordHeader(c.at);
        skipBytes(c, RECORD_HEADER_SIZE);
        ByteCursor body = makeCursor(c.at, h.size);
        if (!skipBytes(c, h.size)) return false;
        if (h.type != LOG_REGISTRY_KEY) continue;
        a.action = readU32(body);
        a.root = readU32(body);
        a.key = readText(body);
        // Reset, so that an entry reused from an earlier call keeps no old value or depth.
        a.value = LogText{"", 0};
        a.depth = 0;
        if (a.action == LOG_DELETE_VALUE) {
            a.value = readText(body);
            a.depth = readU32(body);
        }
        return !body.bad;
    }
    return false;
}

// The result is the size needed, even when nothing was written, so the caller has to compare it
// with capacity.
size_t writeUninstallerData(uint8_t* out, size_t capacity, const LogText texts[LOG_TEXT_COUNT], LogText place) {
    // Starts with the two u16 fields before the texts; each text adds its own u16 length. Fifteen
    // empty texts make 34 bytes, and 50 with both headers when there is no place.
    size_t textsLength = 4;
    for (int i = 0; i < LOG_TEXT_COUNT; ++i) textsLength += 2u + texts[i].length;
    size_t total = RECORD_HEADER_SIZE + textsLength + RECORD_HEADER_SIZE;
    if (place.length) total += RECORD_HEADER_SIZE + 4u + place.length;
    if (total > capacity || textsLength > 0xFFFFFFFFu) return total;
    uint8_t* p = out;
    // Both helpers move p without a bounds check. They rely on total matching exactly what is
    // written below, so any new field must be added to the sums above as well.
    auto header = [&](uint16_t type, uint16_t flags, uint32_t length) {
        putU16(p, type);
        putU16(p + 2, flags);
        putU32(p + 4, length);
        p += RECORD_HEADER_SIZE;
    };
    auto text = [&](LogText t) {
        putU16(p, t.length);
        if (t.length) memcpy(p + 2, t.at, t.length);
        p += 2u + t.length;
    };
    header(LOG_UNINSTALLER_TEXTS, 0, uint32_t(textsLength));
    putU16(p, 1);
    putU16(p + 2, LOG_TEXT_COUNT);
    p += 4;
    for (int i = 0; i < LOG_TEXT_COUNT; ++i) text(texts[i]);
    if (place.length) {
        // The 4 covers the leading u16, which the reader skips, and the length of the place.
        header(LOG_UNINSTALLER_PLACE, 0, 4u + place.length);
        putU16(p, 1);
        p += 2;
        text(place);
    }
    // Without END_FLAG_LOG_COMPLETE, readUninstallLog reports LOG_NOT_COMPLETE for a stream no
    // installation has added to, with its texts already read.
    header(END_RECORD, 0, 0);
    return total;
}
