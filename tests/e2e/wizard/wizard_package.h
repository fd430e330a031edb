// Wizard installers for the tests: a layout with header, body and the page's
// own controls for every page type, one file to install, the page titles
// "P0" to "P6" (language 0) and "Q0" to "Q6" (language 1), so that the window
// caption ("Wizard Test - P3") names the page on screen.
#pragma once
#include <windows.h>
#include <string>
#include <vector>
#include "format/records.h"
#include "format/writer/package_writer.h"
#include "tests/support/portable/language.h"
#include "tests/support/win/installer_run.h"
#include "tests/support/win/screen.h"
#include "tests/support/win/ui_driver.h"

namespace wizard_test {

// Builds small wizard installers in memory and drives them as child processes. A test fills a
// WizardPackage, whose constructor sets up the layouts and buttons; buildWizardInstaller turns it
// into the bytes of an executable, with texts from languageBlock. Installer then starts such an
// executable, finds its windows by process id and follows the wizard by its caption, so the titles
// languageBlock writes and the text waitForPage composes must agree. One Installer stands for one
// process: start comes first, and finish or the destructor ends it.
const char TITLE[] = "Wizard Test";
const uint32_t CHILD = WS_CHILD | WS_VISIBLE;

// The four numbers are edges, not a position and a size. CHILD is added here, so callers pass only
// the styles peculiar to their control.
inline ControlSpec control(uint16_t kind, uint16_t id, uint32_t style, int l, int t, int r, int b,
                           uint32_t flags = 0) {
    ControlSpec c;
    c.kind = kind;
    c.id = id;
    c.style = CHILD | style;
    c.controlFlags = flags;
    c.left = l;
    c.top = t;
    c.right = r;
    c.bottom = b;
    return c;
}

// Places the buttons from the right edge and centres them in the bar. With width 500 and barHeight
// 43 the top is 10, and the three span 248 to 323, 323 to 398 and 413 to 488.
inline std::vector<ControlSpec> buttons(int width, int barHeight) {
    int top = (barHeight - 23) / 2;
    return {control(3, 1045, WS_TABSTOP | BS_PUSHBUTTON, width - 252, top, width - 177, top + 23),
            control(3, IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, width - 177, top, width - 102, top + 23),
            control(3, IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON, width - 87, top, width - 12, top + 23)};
}

// Types without a case of their own (0, 1, 4 and 6) get just the header and the text control 1000.
inline PageLayoutSpec pageLayout(int type) {
    PageLayoutSpec l;
    l.headerHeight = 40;
    l.headerColour = 0xFFFFFF;
    l.headerControls = {control(KIND_RICH_TEXT, 1046, ES_MULTILINE | ES_READONLY, 10, 4, 300, 20),
                        control(KIND_RICH_TEXT, 1047, ES_MULTILINE | ES_READONLY, 20, 20, 300, 38)};
    l.pageControls = {control(KIND_RICH_TEXT, 1000, ES_MULTILINE | ES_READONLY, 10, 10, 300, 40)};
    switch (type) {
    case 2:
        l.pageControls.push_back(control(5, 1002, WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 10, 100, 300, 118));
        l.pageControls.push_back(control(5, 1003, BS_AUTORADIOBUTTON, 10, 120, 300, 138));
        break;
    case 3:
        l.pageControls.push_back(control(KIND_EDIT, 1004, WS_TABSTOP | ES_AUTOHSCROLL | WS_BORDER, 10, 60, 300, 80));
        break;
    case 5:
        l.pageControls.push_back(control(KIND_STATIC, 1008, SS_LEFT, 10, 60, 300, 76));
        l.pageControls.push_back(control(KIND_PROGRESS, 1009, 0, 10, 80, 300, 96));
        l.pageControls.push_back(control(KIND_STATIC, 1010, SS_RIGHT, 310, 80, 350, 96));
        break;
    }
    return l;
}

struct WizardPackage {
    std::vector<uint8_t> pageOrder = {0, 3, 4, 5, 6};
    uint32_t wizardOptions = PAGE_TITLE_IN_CAPTION;
    AppearanceSpec look;
    int languages = 1;
    bool preview = false;
    uint16_t previewPage = 0, previewLanguage = 0;
    std::string destination;
    Bytes extraRecords;      // encoded records after the appearance block
    WizardPackage() {
        // Uses the width and bar height that look has at this moment. A test that changes either
        // afterwards must call buttons again, or the buttons stay where they were.
        look.buttons = buttons(look.wizardWidth, look.buttonBarHeight);
        for (int type = 0; type <= 6; ++type) look.layouts.push_back({type, pageLayout(type)});
    }
};

inline Bytes languageBlock(const WizardPackage& p, char letter) {
    LanguageBlockSpec block;
    block.productName = "Wizard Test";
    block.options = OPTION_CHANGE_DESTINATION;
    block.wizardOptions = p.wizardOptions;
    block.defaultDirectory = p.destination;
    block.pageOrder = p.pageOrder;
    addStandardTexts(block, TITLE);
    // Overwrites entries that must exist by now, because indexing does not grow groups;
    // addStandardTexts therefore has to run first. Letter 'P' and group 3 give the title "P3".
    for (int g = 0; g <= 6; ++g)
        block.groups[size_t(g)] = {std::string(1, letter) + std::to_string(g), "subtitle", "body text"};
    // The loop left three strings here, so the list must grow before indexes 4 and 5 are set.
    // Index 3 stays empty.
    block.groups[2].resize(6);
    block.groups[2][4] = "I agree";
    block.groups[2][5] = "I do not agree";
    block.groups[5][2] = "File :";
    return buildLanguageBlock(block);
}

inline Bytes buildWizardInstaller(const WizardPackage& p) {
    PackageBuilder builder;
    ItemSpec item;
    item.strings = {"hello.txt"};
    std::string text = "hello from the wizard\r\n";
    // The data goes in before the item list is built, since the item needs the offset, sizes and
    // checksum this returns. Every language's list then points at the same stream.
    DataStream d = builder.addData(Bytes(text.begin(), text.end()));
    item.dataOffset = d.offset;
    item.packedSize = d.packedSize;
    item.fileSize = d.fileSize;
    item.checksum = d.checksum;
    builder.addRecord(RECORD_APPEARANCE, buildAppearanceBlock(p.look), STREAM_ZLIB);
    builder.add(p.extraRecords);
    if (p.preview) builder.addRecord(RECORD_PREVIEW, buildPreviewRecord(p.previewPage, p.previewLanguage));
    for (int l = 0; l < p.languages; ++l) {
        // Each language adds its block and directly after it an item list. Any language after the
        // first gets the letter 'Q'.
        builder.addRecord(RECORD_LANGUAGE_BLOCK, languageBlock(p, l == 0 ? 'P' : 'Q'), STREAM_ZLIB);
        builder.addRecord(RECORD_ITEM_LIST, buildItemList({item}), STREAM_ZLIB);
    }
    return builder.finish(runtimeImage());
}

// A running installer and the wizard's windows in it.
struct Installer {
    PROCESS_INFORMATION pi = {};
    bool started = false;

    bool start(const std::string& exe, const std::string& arguments = "") {
        // CreateProcessA takes a writable command line, hence a string of its own. The quotes keep
        // a path with spaces together as the first argument.
        std::string line = "\"" + exe + "\" " + arguments;
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        started = CreateProcessA(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi) != 0;
        return started;
    }
    HWND mainWindow() const { return findTop("PavoClass", nullptr, pi.dwProcessId); }
    // A visible control of the wizard's windows (message boxes left out).
    HWND control(int id) const {
        // A window with a control 0xFFFF counts as a message box and is passed over. The search
        // goes on past hidden matches, so a control on a hidden page does not mask a visible one.
        for (HWND h : topWindows(pi.dwProcessId))
            if (!GetDlgItem(h, 0xFFFF))
                if (HWND c = findControl(h, id))
                    if (IsWindowVisible(c)) return c;
        return nullptr;
    }
    std::string caption() const {
        HWND w = mainWindow();
        return w ? windowText(w) : std::string();
    }
    // Waits until the caption names this page ("P3" and so on).
    bool waitForPage(const std::string& page, DWORD ms = 10000) const {
        std::string wanted = std::string(TITLE) + " - " + page;
        // The caption alone is not enough: it can already name the page while a message box still
        // stands before it.
        return waitUntil([&] { return caption() == wanted && !findMessageBox(pi.dwProcessId); }, ms);
    }
    HWND waitForBox(DWORD ms = 10000) const {
        return waitFor([&] { return findMessageBox(pi.dwProcessId); }, ms);
    }
    bool ended(DWORD ms = 20000) const { return WaitForSingleObject(pi.hProcess, ms) == WAIT_OBJECT_0; }
    // Ends a wizard left standing on purpose.
    void kill() {
        // Leaves started set, so that finish or the destructor still collects the process
        // afterwards.
        if (started && WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) {
            TerminateProcess(pi.hProcess, 0);
            WaitForSingleObject(pi.hProcess, 5000);
        }
    }
    int finish(const char* what) {
        if (!started) return -1000;
        // Cleared before the process is collected, so the destructor does not do it a second time.
        // A second call returns -1000, as does one without a successful start.
        started = false;
        return endProcess(pi, what);
    }
    ~Installer() {
        if (started) finish("installer");
    }
};

// A folder of its own for the running test.
inline std::string caseFolder(const char* root) { return freshCaseFolder(hostToWine(root)); }

}  // namespace wizard_test
