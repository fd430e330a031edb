// Assembles the installer from a checked Project.
#include "tool/build.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "format/byte_order.h"
#include "format/package_marker.h"
#include "format/record_checks.h"
#include "format/records.h"
#include "format/uninstall_log.h"
#include "tool/ansi.h"
#include "tool/compress.h"
#include "tool/defaults.h"
#include "tool/errors.h"
#include "tool/file_util.h"
#include "tool/glob.h"
#include "tool/images.h"
#include "tool/pe_version.h"

namespace fs = std::filesystem;

namespace {

const char* const UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

struct PlannedItem {
    ItemSpec desc;
    int source = -1;             // index into the data sources, -1 = no data
    std::string place;
    std::string sourcePath;
};

void appendCounted(Bytes& out, const std::string& text) {
    appendU16(out, uint16_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

std::string joinGroups(const std::vector<std::string>& groups) {
    std::string out;
    for (const std::string& g : groups) out += (out.empty() ? "" : ";") + g;
    return out;
}

void setShortcutStrings(ItemSpec& it, const Shortcut& group, const Shortcut& desktop) {
    it.strings[1] = joinGroups(group.groups);
    it.strings[2] = group.name;
    it.strings[3] = group.arguments;
    it.strings[4] = group.icon;
    it.strings[5] = desktop.name;
    it.strings[6] = desktop.arguments;
    it.strings[7] = desktop.icon;
    it.iconIndex = group.iconIndex;
}

// FILETIMEs for ITEM_SET_TIMES: SOURCE_DATE_EPOCH when set (reproducible
// builds), else the file's last-write time; creation and access take the same
// value, since neither can be reproduced from a source tree.
uint64_t itemTime(const std::string& path, const std::string& place) {
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
        char* end = nullptr;
        long long v = std::strtoll(epoch, &end, 10);
        if (!*epoch || *end || v < 0) throw ToolError(EXIT_USAGE, "SOURCE_DATE_EPOCH must be a number of seconds");
        return unixToFiletime(v);
    }
    uint64_t t = 0;
    if (!fileWriteTime(path, t)) throw ToolError(EXIT_INPUT, place + ": cannot read the times of " + path);
    return t;
}

std::string findRuntime(const Project& p, const BuildOptions& o) {
    if (!o.runtime.empty()) return o.runtime;
    if (!p.runtime.empty()) return p.runtime;
    if (const char* env = std::getenv("PAVO_RUNTIME")) return env;
    fs::path beside = fs::u8path(o.toolDirectory) / "setup_runtime.exe";
    std::error_code ec;
    if (!o.toolDirectory.empty() && fs::is_regular_file(beside, ec)) return beside.string();
    throw ToolError(EXIT_INPUT, "no runtime: give --runtime, [build] runtime, $PAVO_RUNTIME, or put setup_runtime.exe beside pavo");
}

// Pavo's uninstaller: named by option or project, else found beside the
// runtime or the tool. An empty result means none was found.
std::string findUninstaller(const Project& p, const BuildOptions& o, const std::string& runtimePath) {
    if (!o.uninstaller.empty()) return o.uninstaller;
    if (!p.uninstaller.executable.empty()) return p.uninstaller.executable;
    if (const char* env = std::getenv("PAVO_UNINSTALLER"); env && *env) return env;
    std::error_code ec;
    for (const fs::path& folder : {fs::u8path(runtimePath).parent_path(), fs::u8path(o.toolDirectory)}) {
        fs::path beside = folder / "uninstaller.exe";
        if (!folder.empty() && fs::is_regular_file(beside, ec)) return beside.string();
    }
    return "";
}

LogText logText(const std::string& s) { return LogText{s.data(), uint16_t(s.size())}; }

// Registry records of the list the uninstaller works through.
void appendRegistryAction(Bytes& list, uint32_t action, uint32_t root, const std::string& key,
                          const std::string* value, uint32_t depth) {
    Bytes r;
    appendU32(r, action);
    appendU32(r, root);
    appendCounted(r, key);
    if (value) {
        appendCounted(r, *value);
        appendU32(r, depth);
    }
    appendBytes(list, encodeRecord(LOG_REGISTRY_KEY, r));
}

Bytes recordFor(uint16_t type, const Bytes& payload, uint8_t method) {
    int rc = checkRecord(type, payload.data(), payload.size());
    if (rc != RECORD_OK) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", unsigned(type));
        throw ToolError(EXIT_INTERNAL, std::string("record 0x") + hex + " failed its own check (code " +
                                           std::to_string(rc) + "); this is a fault of pavo");
    }
    // Tiny records are stored: a stream would only make them larger.
    return encodeRecord(type, payload, payload.size() < 64 ? 0 : method);
}

}  // namespace

Bytes uninstallerData(const std::vector<std::string>& texts, const std::string& place) {
    LogText t[LOG_TEXT_COUNT] = {};
    for (size_t i = 0; i < size_t(LOG_TEXT_COUNT) && i < texts.size(); ++i) t[i] = logText(texts[i]);
    Bytes out(writeUninstallerData(nullptr, 0, t, logText(place)));
    writeUninstallerData(out.data(), out.size(), t, logText(place));
    return out;
}

BuildResult buildInstaller(const Project& p, const BuildOptions& o) {
    BuildResult result;
    std::string output = !o.output.empty() ? o.output
                         : !p.output.empty() ? p.output
                                             : (fs::u8path(p.folder) / "setup.exe").string();
    Bytes runtime;
    std::string runtimePath = findRuntime(p, o);
    if (!readWholeFile(runtimePath, runtime) || runtime.empty())
        throw ToolError(EXIT_INPUT, runtimePath + ": cannot read the runtime");
    if (runtime.size() > SCAN_START + SCAN_LIMIT - PACKAGE_MARKER_SIZE)
        throw ToolError(EXIT_LIMIT, runtimePath + ": the runtime is larger than 199,994 bytes; the marker after it would not be found");

    // The runtime takes the first marker it finds as the package.
    long marker = findPackageMarker(runtime.data(), runtime.size(), 0);
    if (marker >= 0)
        throw ToolError(EXIT_INPUT, runtimePath + ": the runtime itself holds the package marker (at offset " +
                                        std::to_string(marker) + "), so it would never find its package");

    // ---- items and their data sources ----
    std::vector<DataSource> sources;
    std::map<std::tuple<std::string, uint8_t, int>, int> sourceIndex;
    auto sourceFor = [&](const std::string& path, uint8_t method, int level) {
        auto key = std::make_tuple(path, method, level);
        auto it = sourceIndex.find(key);
        if (it != sourceIndex.end()) return it->second;
        DataSource s;
        s.path = path;
        s.method = method;
        s.level = level;
        sources.push_back(s);
        return sourceIndex[key] = int(sources.size() - 1);
    };

    // The uninstaller item leads every language's list, and its data the data area.
    const UninstallerPlan& u = p.uninstaller;
    bool carryUninstaller = false;
    std::vector<PlannedItem> uninstallerItems(p.languages.size());
    Bytes uninstallerImage;
    if (u.present && !o.noUninstaller) {
        std::string path = findUninstaller(p, o, runtimePath);
        if (path.empty() && u.required)
            throw ToolError(EXIT_INPUT, u.place + ": no uninstaller: give executable, --uninstaller, $PAVO_UNINSTALLER, "
                                                  "or put uninstaller.exe beside the runtime or pavo");
        if (path.empty()) {
            result.warnings.push_back("no uninstaller.exe beside the runtime or pavo: the installer carries no uninstaller "
                                      "(give --uninstaller, or [uninstaller] enabled = false to say so)");
        } else {
            if (!readWholeFile(path, uninstallerImage) || uninstallerImage.empty())
                throw ToolError(EXIT_INPUT, u.place + ": cannot read " + path);
            // Pavo's uninstaller finds its log where its image ends; a foreign
            // program is carried as it is.
            size_t imageEnd = peImageEnd(uninstallerImage.data(), uninstallerImage.size());
            if (imageEnd && imageEnd != uninstallerImage.size())
                throw ToolError(EXIT_INPUT, path + ": " + std::to_string(uninstallerImage.size() - imageEnd) +
                                                " bytes follow the uninstaller's image; it would not find its log");
            carryUninstaller = true;
            result.uninstaller = path;
        }
    }
    if (carryUninstaller) {
        // One data stream per distinct set of texts: languages that share them share it.
        std::map<Bytes, int> streams;
        for (size_t li = 0; li < p.languages.size(); ++li) {
            Bytes data = uninstallerData(p.languages[li].uninstallerTexts, u.fileName);
            auto found = streams.find(data);
            PlannedItem& item = uninstallerItems[li];
            if (found != streams.end()) {
                item.source = found->second;
            } else {
                DataSource s;
                s.bytes = data;
                s.method = STREAM_ZLIB;
                sources.push_back(s);
                item.source = streams[data] = int(sources.size() - 1);
            }
            item.place = u.place;
            item.desc.status = UNINSTALLER_ITEM;
            item.desc.flags = ITEM_WINDOWS_VERSIONS;
            item.desc.strings.assign(9, "");
            item.desc.strings[0] = u.fileName;
            setShortcutStrings(item.desc, u.group, Shortcut());
        }
    }

    std::vector<std::vector<PlannedItem>> ruleItems(p.files.size());
    for (size_t r = 0; r < p.files.size(); ++r) {
        const FileRule& rule = p.files[r];
        if (rule.folder) {
            PlannedItem pi;
            pi.place = rule.place;
            pi.desc.flags = rule.flags;
            pi.desc.destinationKind = rule.kind;
            pi.desc.strings.assign(rule.kind == DEST_CUSTOM ? 10 : 9, "");
            pi.desc.strings[0] = rule.destination + "\\";
            if (rule.kind == DEST_CUSTOM) pi.desc.strings[9] = rule.customFolder;
            ruleItems[r].push_back(pi);
            continue;
        }
        std::vector<GlobMatch> matches = expandGlob(p.folder, rule.pattern, rule.base, rule.place);
        if ((!rule.group.name.empty() || !rule.desktop.name.empty()) && matches.size() != 1)
            throw ToolError(EXIT_PROJECT, rule.place + ": a shortcut needs a source that matches exactly one file (\"" +
                                              rule.pattern + "\" matches " + std::to_string(matches.size()) + ")");
        for (const GlobMatch& m : matches) {
            PlannedItem pi;
            pi.place = rule.place;
            pi.sourcePath = m.path;
            ItemSpec& it = pi.desc;
            it.flags = rule.flags;
            it.destinationKind = rule.kind;
            it.strings.assign(rule.kind == DEST_CUSTOM ? 10 : 9, "");
            std::string name = m.relative;
            std::replace(name.begin(), name.end(), '/', '\\');
            std::string ansiName, bad;
            // Names on disk are UTF-8 here; the package holds code page 1252.
            if (!utf8ToAnsi(name, ansiName, bad))
                throw ToolError(EXIT_LIMIT, rule.place + ": file name \"" + name + "\" holds " + bad);
            it.strings[0] = rule.destination.empty() ? ansiName : rule.destination + "\\" + ansiName;
            if (it.strings[0].size() >= size_t(PATH_CAPACITY))
                throw ToolError(EXIT_LIMIT, rule.place + ": \"" + it.strings[0].substr(0, 40) +
                                                "...\" is longer than a 260-character path allows");
            setShortcutStrings(it, rule.group, rule.desktop);
            it.strings[8] = rule.runArguments;
            if (rule.kind == DEST_CUSTOM) it.strings[9] = rule.customFolder;
            if (!(rule.flags & ITEM_NOT_COPIED)) pi.source = sourceFor(m.path, rule.method, rule.level);
            if (rule.flags & (ITEM_CHECK_VERSION | ITEM_CHECK_LANGUAGE)) {
                Bytes image;
                PeVersion v;
                if (!readWholeFile(m.path, image)) throw ToolError(EXIT_INPUT, rule.place + ": cannot read " + m.path);
                if (!readPeVersion(image.data(), image.size(), v))
                    throw ToolError(EXIT_PROJECT, rule.place + ": " + m.path +
                                                      " has no version resource, which check-version and check-language need");
                it.versionMS = v.fileVersionMS;
                it.versionLS = v.fileVersionLS;
                it.languageId = v.languageId;
            }
            if (rule.flags & ITEM_SET_TIMES) {
                uint64_t t = itemTime(m.path, rule.place);
                for (int k = 0; k < 3; ++k) {
                    it.times[2 * k] = uint32_t(t);
                    it.times[2 * k + 1] = uint32_t(t >> 32);
                }
            }
            ruleItems[r].push_back(pi);
        }
    }

    // ---- compression ----
    unsigned threads = o.threads ? o.threads : std::max(1u, std::thread::hardware_concurrency());
    CompressOptions co;
    co.threads = threads;
    co.blockSize = p.blockSize;
    co.progress = o.progress;
    std::vector<CompressedData> packed = compressAll(sources, co);
    result.threads = threads;

    // Streams lie in the data area in order of first use.
    std::vector<uint64_t> offsets(sources.size());
    uint64_t dataLength = 0;
    for (size_t i = 0; i < packed.size(); ++i) {
        offsets[i] = dataLength;
        dataLength += packed[i].packedSize;
    }
    if (dataLength > 0xFFFFFFFFull) throw ToolError(EXIT_LIMIT, "the data area would exceed 4 GB");
    auto fill = [&](PlannedItem& pi) {
        if (pi.source < 0) return;
        const CompressedData& c = packed[size_t(pi.source)];
        pi.desc.dataOffset = uint32_t(offsets[size_t(pi.source)]);
        pi.desc.packedSize = uint32_t(c.packedSize);
        pi.desc.fileSize = c.fileSize;
        pi.desc.checksum = c.checksum;
    };
    for (PlannedItem& pi : uninstallerItems) fill(pi);
    for (auto& list : ruleItems)
        for (PlannedItem& pi : list) fill(pi);

    // ---- records ----
    Bytes records;
    uint8_t method = p.recordMethod;
    auto add = [&](uint16_t type, const Bytes& payload) { appendBytes(records, recordFor(type, payload, method)); };
    try {
        add(RECORD_APPEARANCE, buildAppearanceBlock(p.appearance));
        std::vector<Bytes> images;
        for (const ImageSource& img : p.panelImages)
            images.push_back(!img.path.empty() ? loadImageAsDib(img.path, img.place)
                             : img.builtin.empty() ? Bytes() : builtinImage(img.builtin));
        add(RECORD_PANEL_IMAGES, buildPanelImageList(images));
        if (!p.backgrounds.empty()) {
            std::vector<Bytes> bitmaps;
            std::vector<std::pair<uint32_t, uint32_t>> sizes;
            for (const BackgroundImage& b : p.backgrounds) {
                Bytes dib = loadImageAsDib(b.image.path, b.image.place);
                uint32_t w = b.width ? b.width : getU32(dib.data() + dib::WIDTH);
                int32_t h = getI32(dib.data() + dib::HEIGHT);
                sizes.emplace_back(w, b.height ? b.height : uint32_t(h < 0 ? -h : h));
                bitmaps.push_back(buildBitmapFile(dib));
            }
            add(RECORD_SCREEN_SIZES, buildScreenSizeTable(sizes));
            for (const Bytes& b : bitmaps) add(RECORD_BACKGROUND_BITMAP, b);
        }
        if (p.writeTitle) {
            Bytes title(p.title.begin(), p.title.end());
            title.push_back(0);
            add(RECORD_TITLE, title);
            add(RECORD_TITLE_STYLE, buildTitleStyle(p.titleStyle));
        }
        for (size_t li = 0; li < p.languages.size(); ++li) {
            const LanguagePlan& ls = p.languages[li];
            LanguageBlockSpec block = ls.block;
            if (!carryUninstaller && u.entryDefaulted) block.options &= uint8_t(~OPTION_UNINSTALL_ENTRY);
            add(RECORD_LANGUAGE_BLOCK, buildLanguageBlock(block));
            std::vector<ItemSpec> items;
            std::vector<const PlannedItem*> planned;
            if (carryUninstaller) planned.push_back(&uninstallerItems[li]);
            for (size_t r = 0; r < p.files.size(); ++r) {
                const std::vector<int>& only = p.files[r].languages;
                if (!only.empty() && std::find(only.begin(), only.end(), int(li)) == only.end()) continue;
                for (const PlannedItem& pi : ruleItems[r]) planned.push_back(&pi);
            }
            std::map<std::pair<uint32_t, std::string>, const PlannedItem*> names;
            for (const PlannedItem* pi : planned) {
                std::string where = pi->desc.destinationKind == DEST_CUSTOM ? pi->desc.strings[9] : "";
                auto key = std::make_pair(pi->desc.destinationKind, lowerAscii(where + "|" + pi->desc.strings[0]));
                auto found = names.find(key);
                if (found != names.end() && pi->desc.flags != ITEM_FOLDER)
                    throw ToolError(EXIT_PROJECT, pi->place + ": \"" + pi->desc.strings[0] + "\" is installed twice (also by " +
                                                      found->second->place + ")");
                names[key] = pi;
                items.push_back(pi->desc);
            }
            add(RECORD_ITEM_LIST, buildItemList(items));
            if (carryUninstaller) {
                Bytes list;
                Bytes header;
                appendU32(header, LOG_REGISTRY_LIST_VERSION);
                appendU32(header, 0);
                appendU32(header, 0);
                appendBytes(list, encodeRecord(LOG_REGISTRY_OPTIONS, header));
                if (u.removeUninstallKey && (block.options & OPTION_UNINSTALL_ENTRY)) {
                    std::string key = UNINSTALL_KEY + block.productName;
                    if (!validRegistryKey(0x80000002, logText(key), true))
                        throw ToolError(EXIT_PROJECT, ls.place + ": the product name \"" + block.productName +
                                                          "\" does not make a registry key the uninstaller can remove");
                    appendRegistryAction(list, LOG_DELETE_KEY, 0x80000002, key, nullptr, 0);
                }
                // The remembered folder: its value, then the key and the levels
                // below the first while they are empty.
                if (u.removeRememberedFolder && (block.options & OPTION_STORE_REGISTRY) && !block.registryKey.empty()) {
                    uint32_t root = block.rootKeyIndex <= 3 ? 0x80000000 + block.rootKeyIndex : 0x80000001;
                    LogText key = logText(block.registryKey);
                    uint32_t levels = uint32_t(std::count(block.registryKey.begin(), block.registryKey.end(), '\\'));
                    if (validRegistryKey(root, key, false) && block.registryKey.size() < LOG_KEY_CAPACITY)
                        appendRegistryAction(list, LOG_DELETE_VALUE, root, block.registryKey, &block.registryValue, levels);
                    else
                        result.warnings.push_back(ls.place + ": the remembered folder's key \"" + block.registryKey +
                                                  "\" is not removed by the uninstaller");
                }
                for (const RegistryRemoval& rr : u.removals)
                    if (rr.languages.empty() || std::find(rr.languages.begin(), rr.languages.end(), int(li)) != rr.languages.end())
                        appendRegistryAction(list, LOG_DELETE_KEY, rr.rootHandle, rr.key, nullptr, 0);
                add(RECORD_REGISTRY_LIST, list);
            }
        }
        if (carryUninstaller) add(RECORD_UNINSTALLER, uninstallerImage);
        std::optional<std::pair<uint16_t, uint16_t>> preview = o.preview ? o.preview : p.preview;
        if (preview) {
            if (preview->second >= p.languages.size())
                throw ToolError(EXIT_USAGE, "preview language " + std::to_string(preview->second) + " does not exist");
            appendBytes(records, encodeRecord(RECORD_PREVIEW, buildPreviewRecord(preview->first, preview->second)));
        }
    } catch (const std::length_error& e) {
        throw ToolError(EXIT_LIMIT, std::string("a record does not fit its size fields: ") + e.what());
    }
    for (auto& list : ruleItems) result.items += list.size();
    if (carryUninstaller) ++result.items;

    // ---- container and volumes ----
    auto head = [&](uint32_t firstLength) {
        Bytes out = runtime;
        if (out.size() < 1024) out.resize(1024, 0);
        out.insert(out.end(), PACKAGE_MARKER, PACKAGE_MARKER + PACKAGE_MARKER_SIZE);
        appendBytes(out, records);
        appendBytes(out, encodeRawRecord(END_RECORD, 0, firstLength, {}));
        appendU32(out, firstLength);
        return out;
    };
    uint64_t volumeSize = o.volumeSize ? *o.volumeSize : p.volumeSize;
    std::vector<uint64_t> volumeData;      // data bytes per volume
    if (!volumeSize) {
        volumeData.push_back(dataLength);
    } else {
        uint64_t headSize = head(0).size();
        if (headSize >= volumeSize)
            throw ToolError(EXIT_LIMIT, "the runtime and header records alone take " + std::to_string(headSize) +
                                            " bytes, more than the volume size " + std::to_string(volumeSize));
        uint64_t left = dataLength;
        uint64_t first = std::min(left, volumeSize - headSize);
        volumeData.push_back(first);
        left -= first;
        while (left) {
            uint64_t n = std::min(left, volumeSize - 4);
            volumeData.push_back(n);
            left -= n;
        }
        if (volumeData.size() > 99) throw ToolError(EXIT_LIMIT, "more than 99 volume files would be needed");
    }

    std::error_code dirError;
    fs::path outputFolder = fs::u8path(output).parent_path();
    if (!outputFolder.empty()) fs::create_directories(outputFolder, dirError);
    std::vector<std::unique_ptr<AtomicOutput>> files;
    size_t piece = 0, pieceSource = 0, pieceAt = 0;
    auto writeData = [&](AtomicOutput& out, uint64_t n) {
        while (n) {
            while (pieceSource < packed.size() && piece >= packed[pieceSource].pieces.size()) {
                ++pieceSource;
                piece = 0;
                pieceAt = 0;
            }
            const Bytes& b = packed[pieceSource].pieces[piece];
            size_t take = size_t(std::min<uint64_t>(n, b.size() - pieceAt));
            out.write(b.data() + pieceAt, take);
            pieceAt += take;
            n -= take;
            if (pieceAt == b.size()) {
                ++piece;
                pieceAt = 0;
            }
        }
    };
    for (size_t v = 0; v < volumeData.size(); ++v) {
        std::string name = v == 0 ? output : volumeFileName(output, int(v));
        files.push_back(std::make_unique<AtomicOutput>(name));
        if (v == 0) {
            files.back()->write(head(uint32_t(volumeData[0])));
        } else {
            Bytes length;
            appendU32(length, uint32_t(volumeData[v]));
            files.back()->write(length);
        }
        writeData(*files.back(), volumeData[v]);
    }
    for (auto& f : files) {
        f->commit();
        uint64_t size = 0;
        fileSize(f->path(), size);
        result.bytes += size;
        result.files.push_back(f->path());
    }
    // Volume files left by an earlier, longer build do not belong to this installer.
    for (int v = int(volumeData.size()); v < 100; ++v) {
        std::error_code ec;
        if (!fs::remove(fs::u8path(volumeFileName(output, v)), ec)) break;
    }
    return result;
}
