// The records of the package: the look of the installer, its title, each
// language's block, item list and uninstall registry list, the uninstaller
// and the preview.
#include <algorithm>
#include <stdexcept>

#include "format/byte_order.h"
#include "format/protected_keys.h"
#include "format/record_checks.h"
#include "format/records.h"
#include "tool/build/build_parts.h"
#include "tool/defaults/defaults.h"
#include "tool/platform/errors.h"
#include "tool/defaults/hex_text.h"
#include "tool/build/images.h"
#include "tool/compress/lzma_stream.h"
#include "tool/defaults/names.h"

namespace {

const char* const UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr uint32_t HKLM = 0x80000002;

// Records as they go into the package, each checked as the runtime checks it.
struct RecordList {
    Bytes bytes;
    uint8_t method;

    void add(uint16_t type, const Bytes& payload) {
        int rc = checkAnyRecord(type, payload.data(), payload.size());
        if (rc != RECORD_OK)
            throw ToolError(EXIT_INTERNAL, "record " + hex16(type) + " failed its own check (code " +
                                               std::to_string(rc) + "); this is a fault of pavo");
        // Tiny records are stored: a stream would only make them larger.
        uint8_t m = payload.size() < 64 ? 0 : method;
        if (m != STREAM_LZMA) {
            appendBytes(bytes, encodeRecord(type, payload, m));
            return;
        }
        Bytes body;
        appendU32(body, uint32_t(payload.size()));
        appendBytes(body, lzmaStream(payload.data(), payload.size(), 9));
        appendBytes(bytes, encodeRawRecord(type, RECORD_FLAG_COMPRESSED, uint32_t(body.size()), body));
    }
};

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

void appendCounted(Bytes& out, const std::string& text) {
    appendU16(out, uint16_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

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

void addLookRecords(const Project& p, RecordList& records) {
    records.add(RECORD_APPEARANCE, buildAppearanceBlock(p.appearance));
    std::vector<Bytes> images;
    for (const ImageSource& img : p.panelImages)
        images.push_back(!img.path.empty() ? loadImageAsDib(img.path, img.place)
                         : img.builtin.empty() ? Bytes() : builtinImage(img.builtin));
    records.add(RECORD_PANEL_IMAGES, buildPanelImageList(images));
    if (p.backgrounds.empty()) return;
    std::vector<Bytes> bitmaps;
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    for (const BackgroundImage& b : p.backgrounds) {
        Bytes dib = loadImageAsDib(b.image.path, b.image.place);
        uint32_t w = b.width ? b.width : getU32(dib.data() + dib::WIDTH);
        int32_t h = getI32(dib.data() + dib::HEIGHT);
        sizes.emplace_back(w, b.height ? b.height : uint32_t(h < 0 ? -h : h));
        bitmaps.push_back(buildBitmapFile(dib));
    }
    records.add(RECORD_SCREEN_SIZES, buildScreenSizeTable(sizes));
    for (const Bytes& b : bitmaps) records.add(RECORD_BACKGROUND_BITMAP, b);
}

void addTitleRecords(const Project& p, RecordList& records) {
    if (!p.writeTitle) return;
    Bytes title(p.title.begin(), p.title.end());
    title.push_back(0);
    records.add(RECORD_TITLE, title);
    records.add(RECORD_TITLE_STYLE, buildTitleStyle(p.titleStyle));
}

// The items of language li: the uninstaller first, then every rule that
// installs in this language; none may be installed twice.
std::vector<const ItemSpec*> languageItems(const Project& p, const ItemPlan& plan, size_t li) {
    std::vector<const PlannedItem*> planned;
    if (plan.carryUninstaller) planned.push_back(&plan.uninstallerItems[li]);
    for (size_t r = 0; r < p.files.size(); ++r) {
        const std::vector<int>& only = p.files[r].languages;
        if (!only.empty() && std::find(only.begin(), only.end(), int(li)) == only.end()) continue;
        for (const PlannedItem& pi : plan.ruleItems[r]) planned.push_back(&pi);
    }
    // Pointers, not copies: a build of many files holds each item once.
    std::vector<const ItemSpec*> items;
    std::map<std::pair<uint32_t, std::string>, const PlannedItem*> names;
    for (const PlannedItem* pi : planned) {
        std::string where = pi->desc.destinationKind == DEST_CUSTOM ? pi->desc.strings[9] : "";
        auto key = std::make_pair(pi->desc.destinationKind, lowerAscii(where + "|" + pi->desc.strings[0]));
        auto found = names.find(key);
        if (found != names.end() && pi->desc.flags != ITEM_FOLDER)
            throw ToolError(EXIT_PROJECT, pi->place + ": \"" + pi->desc.strings[0] + "\" is installed twice (also by " +
                                              found->second->place + ")");
        names[key] = pi;
        items.push_back(&pi->desc);
    }
    return items;
}

// The remembered folder: its value, then the key and the levels below the
// first while they are empty.
void addRememberedFolder(const LanguageBlockSpec& block, Bytes& list) {
    uint32_t root = ROOT_HANDLES[block.rootKeyIndex <= 3 ? block.rootKeyIndex : 1];
    const std::string& key = block.registryKey;
    // The project reader refused every key that is not the product's own.
    uint32_t levels = removableKeyLevels(root, key.data(), key.size());
    appendRegistryAction(list, LOG_DELETE_VALUE, root, key, &block.registryValue, levels);
}

// What the uninstaller removes from the registry for language li.
Bytes registryList(const Project& p, size_t li, const LanguageBlockSpec& block) {
    const UninstallerPlan& u = p.uninstaller;
    const LanguagePlan& ls = p.languages[li];
    Bytes list;
    Bytes header;
    appendU32(header, LOG_REGISTRY_LIST_VERSION);
    appendU32(header, 0);
    appendU32(header, 0);
    appendBytes(list, encodeRecord(LOG_REGISTRY_OPTIONS, header));
    if (u.removeUninstallKey && (block.options & OPTION_UNINSTALL_ENTRY)) {
        std::string key = UNINSTALL_KEY + block.productName;
        if (classifyRegistryKey(HKLM, key.data(), key.size()) != KEY_UNINSTALL_ENTRY)
            throw ToolError(EXIT_PROJECT, ls.place + ": the product name \"" + block.productName +
                                              "\" does not make a registry key the uninstaller can remove");
        appendRegistryAction(list, LOG_DELETE_KEY, HKLM, key, nullptr, 0);
    }
    if (u.removeRememberedFolder && (block.options & OPTION_STORE_REGISTRY) && !block.registryKey.empty())
        addRememberedFolder(block, list);
    for (const RegistryRemoval& rr : u.removals)
        if (rr.languages.empty() || std::find(rr.languages.begin(), rr.languages.end(), int(li)) != rr.languages.end())
            appendRegistryAction(list, LOG_DELETE_KEY, rr.rootHandle, rr.key, nullptr, 0);
    return list;
}

void addLanguageRecords(const Project& p, const ItemPlan& plan, size_t li, RecordList& records) {
    LanguageBlockSpec block = p.languages[li].block;
    if (!plan.carryUninstaller && p.uninstaller.entryDefaulted) block.options &= uint8_t(~OPTION_UNINSTALL_ENTRY);
    records.add(RECORD_LANGUAGE_BLOCK, buildLanguageBlock(block));
    records.add(RECORD_ITEM_LIST, buildItemListOf(languageItems(p, plan, li)));
    if (plan.carryUninstaller) records.add(RECORD_REGISTRY_LIST, registryList(p, li, block));
}

// The software list's further values, for the languages that make the entry.
void addSoftwareEntry(const Project& p, const ItemPlan& plan, RecordList& records) {
    bool entry = false;
    for (const LanguagePlan& l : p.languages) entry = entry || (l.block.options & OPTION_UNINSTALL_ENTRY);
    if (!entry || (!plan.carryUninstaller && p.uninstaller.entryDefaulted)) return;
    const SoftwareList& s = p.software;
    SoftwareEntrySpec spec;
    auto add = [&spec](uint32_t kind, const char* name, const std::string& text, uint32_t number = 0) {
        SoftwareValueSpec v;
        v.kind = kind;
        v.name = name;
        v.text = text;
        v.number = number;
        spec.values.push_back(v);
    };
    if (!s.version.empty()) add(SOFTWARE_TEXT, "DisplayVersion", s.version);
    if (!s.publisher.empty()) add(SOFTWARE_TEXT, "Publisher", s.publisher);
    if (!s.icon.empty()) add(SOFTWARE_PATH, "DisplayIcon", s.icon);
    else if (plan.carryUninstaller) add(SOFTWARE_PATH, "DisplayIcon", "#InstallDir#\\" + p.uninstaller.fileName);
    if (!s.url.empty()) add(SOFTWARE_TEXT, "URLInfoAbout", s.url);
    add(SOFTWARE_PATH, "InstallLocation", "#InstallDir#");
    add(SOFTWARE_SIZE, "EstimatedSize", "");
    if (s.noModify) add(SOFTWARE_NUMBER, "NoModify", "", 1);
    if (s.noRepair) add(SOFTWARE_NUMBER, "NoRepair", "", 1);
    // The uninstaller is Pavo's (the build accepts no other): /Q removes the product without a question.
    if (plan.carryUninstaller) add(SOFTWARE_COMMAND, "QuietUninstallString", " /Q");
    records.add(RECORD_SOFTWARE_ENTRY, buildSoftwareEntry(spec));
}

// Scope, architecture and registry values; absent for a product that sets
// none of them, so that its package is what an older tool wrote.
void addProductTarget(const Project& p, RecordList& records) {
    if (!p.target.written()) return;
    ProductTargetSpec spec;
    spec.scope = p.target.scope;
    spec.architecture = p.target.architecture;
    if (p.target.userStartMenu) spec.flags |= target::FLAG_USER_START_MENU;
    for (const RegistryValue& v : p.target.values) spec.values.push_back(v.spec);
    records.add(RECORD_PRODUCT_TARGET, buildProductTarget(spec));
}

}  // namespace

Bytes buildRecords(const Project& p, const BuildOptions& o, const ItemPlan& plan) {
    RecordList records{Bytes(), p.recordMethod};
    try {
        addLookRecords(p, records);
        addTitleRecords(p, records);
        // Before the language blocks: their default folders expand for the scope and architecture.
        addProductTarget(p, records);
        for (size_t li = 0; li < p.languages.size(); ++li) addLanguageRecords(p, plan, li, records);
        if (plan.carryUninstaller) records.add(RECORD_UNINSTALLER, plan.uninstallerImage);
        addSoftwareEntry(p, plan, records);
        std::optional<std::pair<uint16_t, uint16_t>> preview = o.preview ? o.preview : p.preview;
        if (preview) {
            if (preview->second >= p.languages.size())
                throw ToolError(EXIT_USAGE, "preview language " + std::to_string(preview->second) + " does not exist");
            appendBytes(records.bytes, encodeRecord(RECORD_PREVIEW, buildPreviewRecord(preview->first, preview->second)));
        }
    } catch (const std::length_error& e) {
        throw ToolError(EXIT_LIMIT, std::string("a record does not fit its size fields: ") + e.what());
    }
    return records.bytes;
}
