// Installers for the page tests: a layout per page with every control its
// page procedure uses, items of any content, texts by group and slot, and a
// driver that walks the pages and answers the message boxes on the way.
#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "tests/e2e/wizard/wizard_package.h"

namespace pages_test {

using namespace wizard_test;

constexpr int ID_BACK = 1045;

// Keeps what pageLayout gives for the type but replaces its page controls. Control 1000 is on each
// page; the other ids mean different things from page to page, for example 1002 is a radio button
// on page 2 and a rich text elsewhere. Coordinates are left, top, right, bottom.
inline PageLayoutSpec fullLayout(int type) {
    PageLayoutSpec l = pageLayout(type);
    const uint32_t rich = ES_MULTILINE | ES_READONLY;
    auto body = [&](uint16_t id, int top, int bottom) { l.pageControls.push_back(wizard_test::control(KIND_RICH_TEXT, id, rich, 10, top, 420, bottom)); };
    l.pageControls.clear();
    body(1000, 8, 40);
    switch (type) {
    case 2:
        body(1001, 44, 70);
        // WS_GROUP on the first button opens the group that the second one joins, so checking
        // either clears the other.
        l.pageControls.push_back(wizard_test::control(5, 1002, WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 10, 150, 400, 168));
        l.pageControls.push_back(wizard_test::control(5, 1003, BS_AUTORADIOBUTTON, 10, 172, 400, 190));
        break;
    case 3:
        l.pageControls.push_back(wizard_test::control(KIND_EDIT, 1004, WS_TABSTOP | ES_AUTOHSCROLL | WS_BORDER, 10, 48, 380, 70));
        l.pageControls.push_back(wizard_test::control(3, 1005, WS_TABSTOP | BS_PUSHBUTTON, 386, 47, 420, 71));
        // Two rows, each with a left-aligned control up to x = 170 and a right-aligned one from
        // there to 300, so the halves meet without overlapping.
        l.pageControls.push_back(wizard_test::control(KIND_STATIC, 1017, SS_LEFT, 10, 80, 170, 96));
        l.pageControls.push_back(wizard_test::control(KIND_STATIC, 1016, SS_RIGHT, 170, 80, 300, 96));
        l.pageControls.push_back(wizard_test::control(KIND_STATIC, 1018, SS_LEFT, 10, 100, 170, 116));
        l.pageControls.push_back(wizard_test::control(KIND_STATIC, 1019, SS_RIGHT, 170, 100, 300, 116));
        body(1001, 124, 146);
        body(1002, 150, 172);
        body(1003, 176, 198);
        break;
    case 5:
        l.pageControls.push_back(wizard_test::control(KIND_STATIC, 1008, SS_LEFT, 10, 48, 420, 64));
        l.pageControls.push_back(wizard_test::control(KIND_PROGRESS, 1009, 0, 10, 70, 360, 88));
        l.pageControls.push_back(wizard_test::control(KIND_STATIC, 1010, SS_RIGHT, 366, 70, 420, 88));
        body(1001, 100, 122);
        break;
    case 6:
        body(1001, 44, 66);
        l.pageControls.push_back(wizard_test::control(3, 1014, WS_TABSTOP | BS_PUSHBUTTON, 10, 70, 160, 93));
        body(1002, 100, 122);
        l.pageControls.push_back(wizard_test::control(4, 1015, WS_TABSTOP | BS_AUTOCHECKBOX, 10, 126, 300, 144));
        body(1003, 180, 200);
        break;
    // Reached for types 0, 1 and 4, which need nothing but rich texts.
    default:
        body(1001, 44, 70);
        body(1002, 74, 100);
        body(1003, 104, 130);
    }
    return l;
}

struct PageItem {
    std::string name;
    Bytes content;
    uint32_t flags = 0;
    bool wrongChecksum = false;
    uint32_t claimedSize = 0;   // a size the item claims (0: its content's), for the space figures
};

// What a test may vary about its installer; the defaults alone already build one that installs a
// single small file. The default order leaves out pages 1 and 2, so a test that needs them sets
// pageOrder.
struct PagesPackage {
    std::vector<uint8_t> pageOrder = {0, 3, 4, 5, 6};
    uint8_t options = OPTION_CHANGE_DESTINATION;
    std::string destination;
    std::vector<PageItem> items;
    std::map<std::pair<int, int>, std::string> texts;   // (group, slot) overrides
    std::string rememberKey;                             // HKCU key of the installation folder
    uint8_t method = STREAM_ZLIB;
    // Items a test pushes come after this one; clear the list first to install only its own.
    PagesPackage() {
        items.push_back({"hello.txt", bytesOf("hello from the pages\r\n")});
    }
    static Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }
};

// One group per page type, 0 to 6, followed by those for messages and buttons. Slot 0 of a page is
// "P" and its number, and Walk::page() waits for exactly that, so an override of this slot also
// takes away the mark the walk goes by.
inline std::vector<std::vector<std::string>> pageTexts(const PagesPackage& p) {
    std::vector<std::vector<std::string>> g(9);
    for (int i = 0; i <= 6; ++i) g[size_t(i)] = {"P" + std::to_string(i), "subtitle", "body text", "", "", ""};
    g[2][4] = "I agree";
    g[2][5] = "I do not agree";
    // A page group starts with slots 0 to 5 only and has to grow before the higher ones are
    // written.
    g[3].resize(9);
    g[3][6] = "Disk space needed :";
    g[3][7] = "Available disk space :";
    g[3][8] = "%d Mb";
    g[4][3] = "Installing into %s.";
    g[5][2] = "File :";
    g[6].resize(10);
    g[6][2] = "Installed.";
    g[6][4] = "Start it now:";
    g[6][5] = "Not installed:\n%s\nRun the installer again.";
    g[GROUP_MESSAGES] = defaultMessageTexts(TITLE);
    g[GROUP_BUTTONS] = defaultButtonTexts();
    // Applied last, so overrides win over the defaults. A slot past the end makes the group grow:
    // slot 7 in a group of six resizes it to eight and leaves slot 6 empty. The group number is
    // not checked and must lie between 0 and 8.
    for (const auto& t : p.texts) {
        auto& group = g[size_t(t.first.first)];
        if (group.size() <= size_t(t.first.second)) group.resize(size_t(t.first.second) + 1);
        group[size_t(t.first.second)] = t.second;
    }
    return g;
}

inline Bytes buildPagesInstaller(const PagesPackage& p) {
    AppearanceSpec look;
    look.buttons = buttons(look.wizardWidth, look.buttonBarHeight);
    // Layouts go in for all seven types, whatever pageOrder holds, so any order a test picks finds
    // its pages.
    for (int type = 0; type <= 6; ++type) look.layouts.push_back({type, fullLayout(type)});
    PackageBuilder builder;
    std::vector<ItemSpec> items;
    for (const PageItem& i : p.items) {
        ItemSpec item;
        item.strings = {i.name};
        item.flags = i.flags;
        // The data has to be added first, because the item's record needs the offset, sizes and
        // checksum that result from it.
        DataStream d = builder.addData(i.content, p.method);
        item.dataOffset = d.offset;
        item.packedSize = d.packedSize;
        // As 0 stands for the real size, an item cannot claim to be empty.
        item.fileSize = i.claimedSize ? i.claimedSize : d.fileSize;
        // Flipping the lowest bit gives a value that is sure to differ from the right one.
        item.checksum = i.wrongChecksum ? d.checksum ^ 1 : d.checksum;
        items.push_back(item);
    }
    LanguageBlockSpec block;
    block.productName = TITLE;
    block.options = p.options;
    block.wizardOptions = PAGE_TITLE_IN_CAPTION;
    block.defaultDirectory = p.destination;
    block.pageOrder = p.pageOrder;
    block.groups = pageTexts(p);
    if (!p.rememberKey.empty()) {
        // Changes the block's copy of the options, not the package, and has to happen before the
        // block is serialised below.
        block.options |= OPTION_STORE_REGISTRY;
        block.rootKeyIndex = 1;   // HKCU
        block.registryKey = p.rememberKey;
        block.registryValue = "InstallDir";
    }
    builder.addRecord(RECORD_APPEARANCE, buildAppearanceBlock(look), STREAM_ZLIB);
    builder.addRecord(RECORD_LANGUAGE_BLOCK, buildLanguageBlock(block), STREAM_ZLIB);
    builder.addRecord(RECORD_ITEM_LIST, buildItemList(items), STREAM_ZLIB);
    return builder.finish(runtimeImage());
}

// Walks a running wizard: every step waits with a deadline and names itself
// in the failure.
struct Walk {
    Installer setup;

    bool startIn(const std::string& exe, const std::string& folder, const std::string& arguments = "") {
        // CreateProcessA may write to the command line, so it needs a modifiable buffer. The
        // quotes keep a path with spaces together as the first argument.
        std::string line = "\"" + exe + "\" " + arguments;
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        setup.started = CreateProcessA(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                                       &si, &setup.pi) != 0;
        return setup.started;
    }
    bool page(int type, DWORD ms = 10000) { return setup.waitForPage("P" + std::to_string(type), ms); }
    HWND control(int id) { return setup.control(id); }
    // Looks the control up afresh at each try, so a button that appears only after a page change
    // is still found within the five seconds.
    bool press(int id) { return waitUntil([&] { return clickButton(setup.control(id)); }, 5000); }
    bool enabled(int id) {
        HWND c = setup.control(id);
        return c && IsWindowEnabled(c);
    }
    std::string text(int id) {
        HWND c = setup.control(id);
        // The placeholder keeps a missing control apart from one whose text is empty.
        return c ? windowText(c) : std::string("<no control>");
    }
    void setText(int id, const std::string& value) {
        DWORD_PTR r;
        // The timeout and SMTO_ABORTIFHUNG keep a wizard that has stopped responding from blocking
        // the test for good.
        SendMessageTimeoutA(setup.control(id), WM_SETTEXT, 0, LPARAM(value.c_str()), SMTO_ABORTIFHUNG, 5000, &r);
    }
    bool checked(int id) {
        // Starts at 0, which equals BST_UNCHECKED, so a missing control or a timeout reads as not
        // checked.
        DWORD_PTR r = 0;
        SendMessageTimeoutA(setup.control(id), BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &r);
        return r == BST_CHECKED;
    }
    // The next message box: its text, answered with button.
    std::string answer(int button) {
        HWND box = setup.waitForBox();
        if (!box) return "<no message box>";
        // Read before the click, since the text is gone with the box.
        std::string shown = windowText(GetDlgItem(box, 0xFFFF));
        click(box, button);
        // Waits for the box to go, so that a following call does not take it for the next one.
        waitUntil([&] { return !IsWindow(box); }, 5000);
        return shown;
    }
    bool boxShown() { return findMessageBox(setup.pi.dwProcessId) != nullptr; }
    int end() {
        // A value of its own for a wizard that has not ended, so that it is not mistaken for an
        // ordinary exit code.
        if (!setup.ended()) return -1000;
        return setup.finish("installer");
    }
};

// Gives the default wording only: a message overridden through PagesPackage::texts is not
// reflected here.
inline std::string messageText(int index) { return defaultMessageTexts(TITLE)[size_t(index)]; }

}  // namespace pages_test
