// Built-in English texts, the default theme's layouts and its panel images.
#include "tool/defaults/defaults.h"

#include "format/records.h"
#include "tool/defaults/win_styles.h"

// Supplies what a wizard package needs when a project says little: text groups, page layouts,
// navigation buttons and two drawn panel images. Texts are lists addressed by group and position,
// and modernTexts rewrites such a list in place for the modern theme. The layout functions turn a
// wizard size and button bar height into control rectangles, with defaultLayout passing modern
// requests to modernLayout and placing classic pages itself. Both themes share the same small
// builders, so a change to makeControl, sidePage or headerPage reaches both looks. The functions
// keep no state between calls.
std::vector<std::vector<std::string>> defaultCatalogue() {
    std::vector<std::vector<std::string>> g(GROUP_BUTTONS + 1);
    g[GROUP_WELCOME] = {"Welcome", "",
            "<fontsize=13><b>Welcome to the ${product} setup</b></font>",
            "This wizard installs ${product} on your computer.",
            "It is recommended that you close all other applications before you continue.",
            "Click Next to continue, or Exit to leave the setup."};
    // Entry 2 is the PAGE_LONG_TEXT slot, left empty here so that a project can fill it. Empty
    // strings hold their place: removing one would shift each later text to a wrong position.
    g[GROUP_INFORMATION] = {"Information", "Please read the following information before you continue.",
            "", "", "When you are ready to continue, click Next."};
    g[GROUP_LICENCE] = {"Licence Agreement", "Please read the following licence agreement carefully.",
            "", "Do you accept all the terms of the licence agreement?",
            "I agree with the above terms and conditions", "I do not agree"};
    g[GROUP_DIRECTORY] = {"Directory", "Choose an installation folder and click Next to continue.",
            "Setup will install ${product} into the following folder. To install into a different "
            "folder, type its name or click the button to browse.",
            "", "", "Click 'Next' to continue.",
            "Disk space needed :", "Available disk space :", "%d Mb"};
    g[GROUP_CONFIRMATION] = {"Confirmation", "Setup is ready to install ${product} on your computer.",
            "Setup has collected all the information it needs.",
            "${product} will be installed into %s.", "",
            "Click Start to begin the installation, or Back to change the settings."};
    g[GROUP_PROGRESS] = {"Installing", "Installation in progress, please wait.", "File :", "", "", ""};
    // modernTexts reads entry 1 as the subtitle and puts it in front of entry 2, so these two
    // positions must stay as they are.
    g[GROUP_FINISH] = {"End", "Installation completed.",
            "${product} has been installed on your computer.", "", "", 
            "${product} was not completely installed.\n\n%s\n\nPlease run the setup again.",
            "View the readme file", "Launch ${product}",
            "Windows must be restarted to complete the installation of ${product}. Restart now?", ""};
    g[GROUP_MESSAGES] = defaultMessageTexts("${title}");
    g[GROUP_BUTTONS] = defaultButtonTexts();
    return g;
}

namespace {

// Includes VISIBLE, so a control built from it shows without a further call.
constexpr uint32_t CHILD = ws::CHILD | ws::VISIBLE;
constexpr uint32_t WHITE = 0x00FFFFFF, BLACK = 0;

// The last four coordinates are edges, not a width and height: left, top, right, bottom, in pixels
// relative to the area the control sits in.
ControlSpec makeControl(uint16_t kind, uint16_t id, uint32_t style, int l, int t, int r, int b,
                    uint32_t exStyle = 0, uint32_t flags = 0) {
    ControlSpec c;
    c.kind = kind;
    c.id = id;
    c.style = style;
    c.exStyle = exStyle;
    c.controlFlags = flags;
    c.left = l;
    c.top = t;
    c.right = r;
    c.bottom = b;
    return c;
}

ControlSpec richText(uint16_t id, int l, int t, int r, int b) {
    return makeControl(KIND_RICH_TEXT, id, CHILD | ws::ES_MULTILINE | ws::ES_READONLY, l, t, r, b);
}

// A scrolling box for long texts (licence, information): focusable, with a frame.
ControlSpec textBox(uint16_t id, int l, int t, int r, int b) {
    return makeControl(KIND_RICH_TEXT, id, CHILD | ws::TABSTOP | ws::ES_MULTILINE | ws::ES_READONLY | ws::VSCROLL,
                   l, t, r, b, ws::EX_CLIENTEDGE, 0x1);
}

// SS_NOPREFIX makes an ampersand in the text appear as it is instead of underlining the next
// letter, which matters for paths and product names.
ControlSpec staticText(uint16_t id, int l, int t, int r, int b, uint32_t align = ws::SS_LEFT) {
    return makeControl(KIND_STATIC, id, CHILD | align | ws::SS_NOPREFIX, l, t, r, b);
}

PageLayoutSpec sidePage(int w, int h, int bar) {
    PageLayoutSpec l;
    l.pageColour = WHITE;
    l.pageTextColour = BLACK;
    // The panel is 164 wide as long as that is at most half the wizard, otherwise a third of it. A
    // width of 490 gives 164; a width of 300 gives 100, because 164 exceeds 150.
    l.sideWidth = 164 <= w / 2 ? 164 : w / 3;
    l.sideColour = 0x00804000;
    l.sideImage = 1;
    l.layoutFlags = 0x20 | 0x10;        // image centred, etched edge
    (void)h;
    (void)bar;
    return l;
}

// Fills only the header band; pageControls stays empty for the caller, which also subtracts
// headerHeight from the space left for the page.
PageLayoutSpec headerPage(int w) {
    PageLayoutSpec l;
    l.headerHeight = 60;
    l.headerColour = WHITE;
    l.headerTextColour = BLACK;
    l.headerImage = 2;
    l.layoutFlags = 0x100 | 0x200 | 0x800;   // etched line, image centred vertically at the right
    // Keeps the texts clear of the image at the right: at width 490 they end at 418, and the
    // remaining 72 pixels hold the 57-pixel built-in header image.
    int textRight = w - 72;
    l.headerControls.push_back(richText(1046, 16, 8, textRight, 28));
    l.headerControls.push_back(richText(1047, 28, 28, textRight, 56));
    return l;
}

// The modern theme: the same controls and ids, with the margins, line
// heights and button sizes of today's wizards (600 x 430 at 96 DPI, Segoe UI
// 9 pt, whose line is 15 pixels and whose buttons are 23 high).
PageLayoutSpec modernLayout(int type, int w, int h, int bar) {
    // Types 0 and 6 have the side panel instead of a header. Their coordinates count from the
    // panel's right edge, so the usable width is reduced by sideWidth: at 600 x 430 with a bar of
    // 46, pw is 436, r is 412 and ph is 384.
    if (type == 0 || type == 6) {
        PageLayoutSpec l = sidePage(w, h, bar);
        int pw = w - l.sideWidth, ph = h - bar;
        int r = pw - 24;
        if (type == 0) {
            l.pageControls = {richText(1000, 24, 24, r, 84), richText(1001, 24, 92, r, 140),
                              richText(1002, 24, 148, r, 196), richText(1003, 24, ph - 48, r, ph - 16)};
        } else {
            l.pageControls = {richText(1000, 24, 24, r, 120),
                              richText(1001, 24, 128, r, 160),
                              makeControl(3, 1014, CHILD | ws::TABSTOP | ws::BS_PUSHBUTTON, 24, 166, 24 + 180, 189),
                              richText(1002, 24, 200, r, 232),
                              makeControl(4, 1015, CHILD | ws::TABSTOP | ws::BS_AUTOCHECKBOX, 24, 238, r, 258),
                              richText(1003, 24, ph - 48, r, ph - 16)};
        }
        return l;
    }
    PageLayoutSpec l = headerPage(w);
    // Must be set before ph is computed below, which subtracts it: 430 - 46 - 58 leaves 326. The
    // header controls are replaced as a whole, not appended to those from headerPage.
    l.headerHeight = 58;
    l.headerControls = {richText(1046, 24, 10, w - 72, 28), richText(1047, 40, 30, w - 72, 54)};
    int ph = h - bar - l.headerHeight;
    int r = w - 24;
    switch (type) {
    case 1:
        // The text box takes up the height that is left, while the line under it is anchored to
        // the bottom. With ph 326 the box ends at 282 and the line runs from 290 to 314.
        l.pageControls = {textBox(1000, 24, 14, r, ph - 44), richText(1002, 24, ph - 36, r, ph - 12)};
        break;
    case 2:
        // GROUP stands on the first radio button only. It starts the group that the second one
        // joins, which makes the two exclude each other; setting it on both would separate them.
        l.pageControls = {textBox(1000, 24, 14, r, ph - 96), richText(1001, 24, ph - 88, r, ph - 64),
                          makeControl(5, 1002, CHILD | ws::TABSTOP | ws::GROUP | ws::BS_AUTORADIOBUTTON, 24,
                                      ph - 58, r, ph - 38),
                          makeControl(5, 1003, CHILD | ws::BS_AUTORADIOBUTTON, 24, ph - 34, r, ph - 14)};
        break;
    case 3:
        // The edit field ends 8 pixels before the button: with r at 576 it stops at 493, and the
        // button covers 501 to 576. Change both offsets together.
        l.pageControls = {richText(1000, 24, 14, r, 62),
                          makeControl(KIND_EDIT, 1004, CHILD | ws::TABSTOP | ws::ES_AUTOHSCROLL, 24, 70, r - 83, 93,
                                      ws::EX_CLIENTEDGE),
                          // A standard 75-pixel button: it says "Browse…" in this theme.
                          makeControl(3, 1005, CHILD | ws::TABSTOP | ws::BS_PUSHBUTTON, r - 75, 70, r, 93),
                          staticText(1017, 24, 110, 224, 126), staticText(1016, 224, 110, 344, 126, ws::SS_RIGHT),
                          staticText(1018, 24, 130, 224, 146), staticText(1019, 224, 130, 344, 146, ws::SS_RIGHT),
                          richText(1001, 24, 160, r, 184), richText(1002, 24, 188, r, 212),
                          richText(1003, 24, ph - 36, r, ph - 12)};
        break;
    case 4:
        l.pageControls = {richText(1000, 24, 14, r, 46), richText(1001, 24, 54, r, 102),
                          richText(1002, 24, 110, r, 158), richText(1003, 24, ph - 44, r, ph - 12)};
        break;
    case 5:
        // The group box is only a frame; the controls meant to appear in it are its siblings,
        // placed by coordinates within 24 to r and 14 to 118. Moving the box means moving them
        // too.
        l.pageControls = {makeControl(6, 1011, CHILD | ws::BS_GROUPBOX, 24, 14, r, 118),
                          richText(1000, 38, 40, 110, 58), staticText(1008, 112, 40, r - 14, 58),
                          makeControl(KIND_PROGRESS, 1009, CHILD | ws::PBS_SMOOTH, 38, 74, r - 70, 94),
                          staticText(1010, r - 64, 76, r - 14, 94, ws::SS_RIGHT),
                          richText(1001, 24, 132, r, 156), richText(1002, 24, 160, r, 184),
                          richText(1003, 24, ph - 36, r, ph - 12)};
        break;
    // Other types keep the header and get no page controls.
    default:
        break;
    }
    return l;
}

// A catalogue text with Windows' punctuation: "..." as "…", "Mb" as "MB",
// and (but in French, whose typography wants it) no space before a colon.
std::string modernText(std::string text, bool french) {
    // The search resumes after the inserted text, so a replacement is never scanned again and the
    // loop ends even if the new text contained the old one.
    auto replace = [&text](const std::string& from, const std::string& to) {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    };
    replace("...", "\xE2\x80\xA6");
    // Matches only together with the placeholder, so "Mb" elsewhere in a text stays, and %d
    // survives for the later formatting.
    replace("%d Mb", "%d MB");
    if (!french) replace(" :", ":");
    return text;
}

}  // namespace

ThemeMetrics themeMetrics(Theme theme) {
    // Width, height, button bar, font face and font height. At 96 DPI, 9 points are 9 * 96 / 72 =
    // 12 pixels, hence -12.
    if (theme == THEME_MODERN) return {600, 430, 46, "Segoe UI", -12};
    return {490, 348, 48, "Arial", -11};
}

// Changes the groups in place and needs the button and finish groups to exist, with a caption at
// CAPTION_NEXT, since they are indexed without a check. Call it once per catalogue: a second call
// would put the heading in front of the finish text again.
void modernTexts(std::vector<std::vector<std::string>>& groups, const std::string& locale) {
    bool french = locale == "fr";
    for (auto& group : groups)
        for (std::string& text : group) text = modernText(text, french);
    // Buttons are named as every other hint names them, without quotes.
    std::string next;
    // Reduces the caption to its bare word, so that "&Next >" becomes "Next " here and "Next"
    // after the trailing spaces are cut.
    for (char c : groups[GROUP_BUTTONS][CAPTION_NEXT])
        if (c != '&' && c != '>' && c != '<') next += c;
    while (!next.empty() && next.back() == ' ') next.pop_back();
    // Turns "Click 'Next' to continue." into "Click Next to continue." Each replacement shortens
    // the text by two characters, so restarting from the front still ends. The check for an empty
    // name keeps a pair of adjacent quotes from being taken for a match.
    for (auto& group : groups)
        for (std::string& text : group)
            for (size_t at = text.find("'" + next + "'"); !next.empty() && at != std::string::npos; at = text.find("'" + next + "'"))
                text.replace(at, next.size() + 2, next);
    // The browse button's and the finish page's last button's captions, which older packages do not carry.
    static const char* const captions[][3] = {
        {"en", "Browse\xE2\x80\xA6", "Finish"},        {"de", "Durchsuchen\xE2\x80\xA6", "Fertig stellen"},
        {"fr", "Parcourir\xE2\x80\xA6", "Terminer"},   {"es", "Examinar\xE2\x80\xA6", "Finalizar"},
        {"it", "Sfoglia\xE2\x80\xA6", "Fine"},         {"nl", "Bladeren\xE2\x80\xA6", "Voltooien"},
        {"pt", "Procurar\xE2\x80\xA6", "Concluir"}};
    std::vector<std::string>& buttons = groups[GROUP_BUTTONS];
    // Appends only when the list ends just before CAPTION_BROWSE, so the two captions land at that
    // index and the next. A longer list keeps its own captions, and a locale not in the table gets
    // none.
    for (const auto& c : captions)
        if (locale == c[0] && buttons.size() == CAPTION_BROWSE) buttons.insert(buttons.end(), {c[1], c[2]});
    // The subtitle, which no header shows on this side-panel page, becomes its heading.
    std::vector<std::string>& finish = groups[GROUP_FINISH];
    // The size check protects the access to entry 2, and an empty subtitle adds no heading. The
    // subtitle itself stays in entry 1.
    if (finish.size() > 2 && !finish[1].empty())
        finish[2] = "<fontsize=13><b>" + finish[1] + "</b></font>\n\n" + finish[2];
}

PageLayoutSpec defaultLayout(int type, int w, int h, int bar, Theme theme) {
    if (theme == THEME_MODERN) return modernLayout(type, w, h, bar);
    // Same split as in modernLayout, with margins of 16. At 490 x 348 with a bar of 48, pw is 326,
    // r is 310 and ph is 300, so control 1003 runs from 260 to 288.
    if (type == 0 || type == 6) {
        PageLayoutSpec l = sidePage(w, h, bar);
        int pw = w - l.sideWidth, ph = h - bar;
        int r = pw - 16;
        if (type == 0) {
            l.pageControls = {richText(1000, 16, 16, r, 64), richText(1001, 16, 76, r, 124),
                              richText(1002, 16, 132, r, 180), richText(1003, 16, ph - 40, r, ph - 12)};
        } else {
            l.pageControls = {richText(1000, 16, 16, r, 96),
                              richText(1001, 16, 104, r, 136),
                              makeControl(3, 1014, CHILD | ws::TABSTOP | ws::BS_PUSHBUTTON, 16, 140, 16 + 150, 163),
                              richText(1002, 16, 172, r, 204),
                              makeControl(4, 1015, CHILD | ws::TABSTOP | ws::BS_AUTOCHECKBOX, 16, 208, r, 226),
                              richText(1003, 16, ph - 40, r, ph - 12)};
        }
        return l;
    }
    PageLayoutSpec l = headerPage(w);
    l.pageColour = 0xFFFFFFFF;
    // No side panel here, so the full width is available. With the header of 60, ph is 348 - 48 -
    // 60 = 240 and r is 474.
    int pw = w, ph = h - bar - l.headerHeight;
    int r = pw - 16;
    switch (type) {
    case 1:
        l.pageControls = {textBox(1000, 16, 10, r, ph - 40), richText(1002, 16, ph - 32, r, ph - 8)};
        break;
    case 2:
        l.pageControls = {textBox(1000, 16, 8, r, ph - 80), richText(1001, 16, ph - 74, r, ph - 52),
                          makeControl(5, 1002, CHILD | ws::TABSTOP | ws::GROUP | ws::BS_AUTORADIOBUTTON, 16,
                                  ph - 48, r, ph - 30),
                          makeControl(5, 1003, CHILD | ws::BS_AUTORADIOBUTTON, 16, ph - 28, r, ph - 10)};
        break;
    case 3:
        // The browse button is only 28 wide here and one pixel taller than the edit field at top
        // and bottom. With r at 474 the field ends at 440 and the button starts at 446.
        l.pageControls = {richText(1000, 16, 10, r, 50),
                          makeControl(KIND_EDIT, 1004, CHILD | ws::TABSTOP | ws::ES_AUTOHSCROLL, 16, 58, r - 34, 80,
                                  ws::EX_CLIENTEDGE),
                          makeControl(3, 1005, CHILD | ws::TABSTOP | ws::BS_PUSHBUTTON, r - 28, 57, r, 81),
                          staticText(1017, 16, 96, 176, 112), staticText(1016, 176, 96, 300, 112, ws::SS_RIGHT),
                          staticText(1018, 16, 116, 176, 132), staticText(1019, 176, 116, 300, 132, ws::SS_RIGHT),
                          richText(1001, 16, 142, r, 166), richText(1002, 16, 170, r, 194),
                          richText(1003, 16, ph - 32, r, ph - 8)};
        break;
    case 4:
        l.pageControls = {richText(1000, 16, 12, r, 44), richText(1001, 16, 52, r, 100),
                          richText(1002, 16, 108, r, 156), richText(1003, 16, ph - 40, r, ph - 8)};
        break;
    case 5:
        // As in the modern theme, the frame and the controls drawn inside it are siblings. The
        // progress bar ends at r - 60, which leaves 6 pixels before the right-aligned text 1010.
        l.pageControls = {makeControl(6, 1011, CHILD | ws::BS_GROUPBOX, 16, 12, r, 112),
                          richText(1000, 30, 36, 90, 54), staticText(1008, 92, 36, r - 14, 54),
                          makeControl(KIND_PROGRESS, 1009, CHILD | ws::PBS_SMOOTH, 30, 68, r - 60, 86),
                          staticText(1010, r - 54, 70, r - 14, 86, ws::SS_RIGHT),
                          richText(1001, 16, 124, r, 148), richText(1002, 16, 152, r, 176),
                          richText(1003, 16, ph - 32, r, ph - 8)};
        break;
    default:
        break;
    }
    return l;
}

// Returns the buttons in the order 1045, 1, 2, placed from the right edge. Ids 1 and 2 have the
// values of Windows' IDOK and IDCANCEL, and only 1 is the default push button.
std::vector<ControlSpec> defaultButtons(int w, int bar, Theme theme) {
    // Centres a 23-pixel button, with the odd pixel going above it: a bar of 48 gives 25 / 2 + 1 =
    // 13, so the button ends at 36 and leaves 12 below.
    int top = (bar - 23) / 2 + 1;
    uint32_t push = CHILD | ws::TABSTOP;
    if (theme == THEME_MODERN) {
        top = (bar - 23) / 2;
        // The first two buttons touch and the third stands 19 pixels apart. Its right edge at w -
        // 24 lines up with the page controls' right margin.
        return {makeControl(3, 1045, push | ws::BS_PUSHBUTTON, w - 268, top, w - 193, top + 23),
                makeControl(3, 1, push | ws::BS_DEFPUSHBUTTON, w - 193, top, w - 118, top + 23),
                makeControl(3, 2, push | ws::BS_PUSHBUTTON, w - 99, top, w - 24, top + 23)};
    }
    return {makeControl(3, 1045, push | ws::BS_PUSHBUTTON, w - 252, top, w - 177, top + 23),
            makeControl(3, 1, push | ws::BS_DEFPUSHBUTTON, w - 177, top, w - 102, top + 23),
            makeControl(3, 2, push | ws::BS_PUSHBUTTON, w - 87, top, w - 12, top + 23)};
}

namespace {
struct KindName { const char* name; uint16_t kind; uint32_t style, exStyle; };
// Read in both directions, by name in controlKind and by number in controlKindName. The numbers
// must match those passed to makeControl in the layouts. A radio button gets no GROUP style here,
// so the first of a set needs it added.
const KindName KINDS[] = {
    {"static", KIND_STATIC, CHILD | ws::SS_NOPREFIX, 0},
    {"edit", KIND_EDIT, CHILD | ws::TABSTOP | ws::ES_AUTOHSCROLL, ws::EX_CLIENTEDGE},
    {"button", 3, CHILD | ws::TABSTOP | ws::BS_PUSHBUTTON, 0},
    {"checkbox", 4, CHILD | ws::TABSTOP | ws::BS_AUTOCHECKBOX, 0},
    {"radio", 5, CHILD | ws::TABSTOP | ws::BS_AUTORADIOBUTTON, 0},
    {"group-box", 6, CHILD | ws::BS_GROUPBOX, 0},
    {"progress", KIND_PROGRESS, CHILD | ws::PBS_SMOOTH, 0},
    {"rich-text", KIND_RICH_TEXT, CHILD | ws::ES_MULTILINE | ws::ES_READONLY, 0},
};
}  // namespace

// Names must match exactly, including case. On an unknown name the three outputs keep the values
// they had.
bool controlKind(const std::string& name, uint16_t& kind, uint32_t& style, uint32_t& exStyle) {
    for (const KindName& k : KINDS)
        if (name == k.name) {
            kind = k.kind;
            style = k.style;
            exStyle = k.exStyle;
            return true;
        }
    return false;
}

// An unknown number gives a text such as "kind 42", which is for display only: controlKind does
// not accept it back.
std::string controlKindName(uint16_t kind) {
    for (const KindName& k : KINDS)
        if (k.kind == kind) return k.name;
    return "kind " + std::to_string(kind);
}

// The images are drawn from formulas so that nothing binary lives in the tree:
// the side panel a deep blue gradient with soft diagonal light, the header a
// disc in the same blues.
Bytes builtinImage(const std::string& name) {
    std::vector<uint32_t> palette(256);
    for (int i = 0; i < 256; ++i) {
        // From dark navy (index 0) to pale blue (255), as 0x00RRGGBB quads (BGR0 in memory).
        int r = 10 + i * 150 / 255, g = 30 + i * 170 / 255, b = 90 + i * 160 / 255;
        // Red goes to bits 16 to 23 and blue to the lowest byte; index 0 becomes 0x000A1E5A.
        palette[size_t(i)] = uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
    }
    // Replaces the end of the ramp with pure white, so the area around the disc blends into the
    // white header.
    palette[255] = 0x00FFFFFF;
    // Any name other than "side" yields the header image; there is no error result.
    bool side = name == "side";
    int w = side ? 140 : 57, h = side ? 316 : 57;
    // DIB rows are padded to a multiple of 4 bytes: a width of 57 takes 60 bytes, while 140 needs
    // no padding.
    int stride = (w + 3) / 4 * 4;
    Bytes pixels(size_t(stride * h), 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int v;
            if (side) {
                // Integer arithmetic only, so every platform draws the same bytes.
                int phase = (x + y * 3 / 5) % 72;
                int band = phase < 36 ? phase : 72 - phase;            // 0..36
                // Grows lighter towards the bottom, with up to 40 added at the middle of a stripe.
                // The result stays between 20 and 179, well inside the blue part of the palette.
                v = 20 + 120 * y / h + 40 * band / 36;
            } else {
                int dx = x - 28, dy = y - 28, d2 = dx * dx + dy * dy;
                // Inside a radius of 26 the index falls from 190 at the centre to 40 at the rim,
                // and the rows above the centre get 30 more, as if lit from above. Outside it is
                // the white index 255.
                v = d2 > 26 * 26 ? 255 : 40 + 150 * (26 * 26 - d2) / (26 * 26) + (dy < 0 ? 30 : 0);
            }
            // Lets 255 through only for the header's background; the side panel can never pick
            // white.
            if (v > 254 && !(v == 255 && !side)) v = 254;
            // Rows are stored from the bottom up, as a DIB of positive height expects, so y = 0
            // goes into the last row. Padding bytes keep their initial zero.
            pixels[size_t((h - 1 - y) * stride + x)] = uint8_t(v);
        }
    }
    return buildPackedDib(w, h, 8, palette, pixels);
}
