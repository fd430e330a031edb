// Builds uninstallers with logs for the tests: the tool's data stream and the
// installer's sections, laid out as the installer appends them.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "format/uninstall_log.h"
#include "format/bytes.h"

namespace fixture {

struct File {
    std::string folder, name;
    uint8_t attributes = 0;
};
struct Shortcut {
    uint8_t depth = 0;
    std::string folder, name;
};

inline void counted(Bytes& out, const std::string& s) {
    appendU16(out, uint16_t(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

inline Bytes header(uint16_t type, uint16_t flags, uint32_t length) {
    Bytes h;
    appendU16(h, type);
    appendU16(h, flags);
    appendU32(h, length);
    return h;
}

inline Bytes record(uint16_t type, const Bytes& body) {
    Bytes r = header(type, 0, uint32_t(body.size()));
    appendBytes(r, body);
    return r;
}

inline std::vector<std::string> englishTexts() {
    return {"Test Uninstall", "Remove Test?", "Test was removed.", "&Yes", "Yes to &all", "&No", "No &to all",
            "Out of memory!", "The uninstall log is damaged.", "Write-protected: %s", "Shared, unused: %s",
            "Removing files...", "Removing shortcuts...", "Removing registry entries...", "Finishing..."};
}

// The tool's data stream: texts, place, end header with flags 0.
inline Bytes dataStream(const std::string& place = "Uninstal.exe",
                        const std::vector<std::string>& texts = englishTexts()) {
    LogText t[LOG_TEXT_COUNT] = {};
    for (size_t i = 0; i < texts.size() && i < size_t(LOG_TEXT_COUNT); ++i)
        t[i] = LogText{texts[i].data(), uint16_t(texts[i].size())};
    LogText p{place.data(), uint16_t(place.size())};
    Bytes out(writeUninstallerData(nullptr, 0, t, p));
    writeUninstallerData(out.data(), out.size(), t, p);
    return out;
}

inline Bytes filesSection(const std::vector<File>& files) {
    Bytes body;
    appendU32(body, uint32_t(files.size()));
    for (const File& f : files) {
        counted(body, f.folder);
        counted(body, f.name);
        body.push_back(f.attributes);
    }
    return record(LOG_INSTALLED_FILES, body);
}

inline Bytes shortcutSection(const std::vector<Shortcut>& shortcuts) {
    Bytes body;
    appendU32(body, uint32_t(shortcuts.size()));
    for (const Shortcut& s : shortcuts) {
        body.push_back(s.depth);
        counted(body, s.folder);
        counted(body, s.name);
    }
    return record(LOG_SHORTCUTS, body);
}

inline Bytes registryHeader() {
    Bytes body;
    appendU32(body, LOG_REGISTRY_LIST_VERSION);
    appendU32(body, 0);
    appendU32(body, 0);
    return record(LOG_REGISTRY_OPTIONS, body);
}

inline Bytes deleteKey(uint32_t root, const std::string& key) {
    Bytes body;
    appendU32(body, LOG_DELETE_KEY);
    appendU32(body, root);
    counted(body, key);
    return record(LOG_REGISTRY_KEY, body);
}

inline Bytes deleteValue(uint32_t root, const std::string& key, const std::string& value, uint32_t depth) {
    Bytes body;
    appendU32(body, LOG_DELETE_VALUE);
    appendU32(body, root);
    counted(body, key);
    counted(body, value);
    appendU32(body, depth);
    return record(LOG_REGISTRY_KEY, body);
}

// The folders an installation made, deepest first, after its registry list.
inline Bytes createdFolders(const std::vector<std::string>& folders) {
    Bytes body;
    appendU32(body, uint32_t(folders.size()));
    for (const std::string& f : folders) counted(body, f);
    return record(LOG_CREATED_FOLDERS, body);
}

// Where an installation put the uninstaller, its last record.
inline Bytes installedAt(const std::string& path) {
    Bytes body;
    appendU16(body, 1);
    counted(body, path);
    return record(LOG_INSTALLED_AT, body);
}

// One installation's sections as finalisation appends them: its first header
// overwrites the 8 bytes that end the file, the uninstaller's path and a
// completed end header follow.
inline void appendInstallation(Bytes& file, const Bytes& sections,
                               const std::string& uninstaller = "C:\\Program Files\\Test\\Uninstal.exe") {
    file.resize(file.size() - RECORD_HEADER_SIZE);
    appendBytes(file, sections);
    if (!uninstaller.empty()) appendBytes(file, installedAt(uninstaller));
    appendBytes(file, header(END_RECORD, END_FLAG_LOG_COMPLETE, 0));
}

}  // namespace fixture
