// [appearance] and [title]: the window, the wizard's size and font, panel
// images, background bitmaps, the page layouts over the default theme, and
// the title's text and style.
#include <algorithm>

#include "format/records.h"
#include "tool/defaults/defaults.h"
#include "tool/platform/errors.h"
#include "tool/defaults/names.h"
#include "tool/project/project_parts.h"

namespace {

using PageOverrides = std::vector<std::pair<std::string, PageLayoutSpec>>;

// Builds one control from its table. The kind is resolved first because controlKind supplies the
// style and extended style that stand in when the table gives none, so an unknown kind fails
// before any other key is read.
ControlSpec controlFrom(TableReader& t) {
    ControlSpec c;
    std::optional<std::string> kind = t.text("kind");
    if (!kind) t.fail("", "a control needs a kind");
    uint32_t style = 0, exStyle = 0;
    if (!controlKind(*kind, c.kind, style, exStyle)) t.fail("kind", "unknown control kind \"" + *kind + "\"");
    c.id = uint16_t(t.integer("id", 0, 65535).value_or(0));
    c.style = uint32_t(t.integer("style", 0, 0xFFFFFFFF).value_or(style));
    // add_style is ORed onto whichever style won, so a project can add bits without restating the
    // kind's own: style = 0x10 with add_style = 0x3 gives 0x13. It can't clear a bit; that takes
    // an explicit style.
    c.style |= uint32_t(t.integer("add_style", 0, 0xFFFFFFFF).value_or(0));
    c.exStyle = uint32_t(t.integer("ex_style", 0, 0xFFFFFFFF).value_or(exStyle));
    c.controlFlags = t.boolean("box").value_or(false) ? 1 : 0;
    std::optional<std::vector<int64_t>> rect = t.integers("rect", 4);
    if (!rect) t.fail("", "a control needs rect = [left, top, right, bottom]");
    c.left = int32_t((*rect)[0]);
    c.top = int32_t((*rect)[1]);
    c.right = int32_t((*rect)[2]);
    c.bottom = int32_t((*rect)[3]);
    // Equal edges pass, so a control of zero width or height is accepted; only a reversed
    // rectangle is refused.
    if (c.right < c.left || c.bottom < c.top) t.fail("rect", "right and bottom must not lie before left and top");
    t.finish();
    return c;
}

// A key that is present replaces the fallback list as a whole: nothing is merged control by
// control, so a project that changes one control must list the others too.
std::vector<ControlSpec> controlList(TableReader& parent, const std::string& key, std::vector<ControlSpec> fallback) {
    if (!parent.has(key)) return fallback;
    std::vector<ControlSpec> out;
    for (TableReader& t : parent.tables(key)) out.push_back(controlFrom(t));
    // 65535 controls pass and 65536 fail.
    if (out.size() > 0xFFFF) parent.fail(key, "too many controls", EXIT_LIMIT);
    return out;
}

// Expects l to hold the page's default layout already: each key falls back to the value found in
// l, so a key left out keeps the default.
void layoutOverride(TableReader& t, PageLayoutSpec& l, int imageCount) {
    l.pageColour = colour(t, "page_colour", l.pageColour);
    l.pageTextColour = colour(t, "text_colour", l.pageTextColour);
    l.boxColour = colour(t, "box_colour", l.boxColour);
    l.sideWidth = int32_t(t.integer("side_width", 0, 10000).value_or(l.sideWidth));
    l.sideColour = colour(t, "side_colour", l.sideColour);
    // Image numbers start at 1 and 0 means no image. The upper bound is the number of panel
    // images, so these must all be read before any layout is.
    l.sideImage = int32_t(t.integer("side_image", 0, imageCount).value_or(l.sideImage));
    l.headerHeight = int32_t(t.integer("header_height", 0, 10000).value_or(l.headerHeight));
    l.headerColour = colour(t, "header_colour", l.headerColour);
    l.headerTextColour = colour(t, "header_text_colour", l.headerTextColour);
    l.headerImage = int32_t(t.integer("header_image", 0, imageCount).value_or(l.headerImage));
    const std::pair<const char*, uint32_t> bits[] = {
        {"side_line", 0x10},    {"side_image_centred", 0x20},   {"side_image_frame", 0x40},
        {"header_line", 0x100}, {"header_image_centred", 0x200}, {"header_image_frame", 0x400},
        {"header_image_right", 0x800}};
    for (const auto& b : bits) {
        std::optional<bool> on = t.boolean(b.first);
        // Three cases: an absent key leaves the default bit alone, true sets it, false clears it.
        // With flags 0x110, header_line = false gives 0x10 and leaves side_line set.
        if (on) l.layoutFlags = *on ? l.layoutFlags | b.second : l.layoutFlags & ~b.second;
    }
    l.pageControls = controlList(t, "controls", l.pageControls);
    l.headerControls = controlList(t, "header_controls", l.headerControls);
    t.finish();
}

// Yields one of three sources: the built-in image when the key is absent, the marker "none", or
// the path of a file. The place points at the key's own line if it is there, otherwise at the
// table's.
ImageSource imageKey(const ProjectContext& c, TableReader& t, const std::string& key, const std::string& builtin) {
    ImageSource s;
    s.place = placeText(c.file, t.has(key) ? nodeLine(*t.node(key)) : t.line(), t.keyPath(key));
    std::optional<std::string> v = t.text(key);
    if (!v) {
        s.builtin = builtin;
    } else if (*v == "none") {
        // Only a marker: readAppearance turns it into an empty source at the end, which keeps the
        // entry and so the numbers of the images after it.
        s.builtin = "none";
    } else {
        s.path = inputFile(c, t, key, *v);
    }
    return s;
}

// The window and the wizard: mode, background, bitmap placement, size, font, button bar.
void readWindow(TableReader& t, AppearanceSpec& a, Theme theme) {
    // Flags are only ever ORed in here, so the caller must have cleared them before.
    if (t.choice("mode", {"windowed", "full-screen"}).value_or(0) == 1) a.flags |= appearance::FLAG_FULL_SCREEN;
    // Unlike the other choices, the default is the second entry: a table without this key gets the
    // gradient.
    if (t.choice("background", {"solid", "gradient"}).value_or(1) == 1) a.flags |= appearance::FLAG_GRADIENT;
    a.colour1 = colour(t, "colour", a.colour1);
    a.colour2 = colour(t, "bottom_colour", a.colour2);
    if (t.boolean("maximised").value_or(false)) a.flags |= appearance::FLAG_MAXIMISED;
    if (t.choice("frame", {"popup", "overlapped"}).value_or(0) == 1) a.flags |= appearance::FLAG_OVERLAPPED;
    // "place" sets neither bit; likewise "left" and "top" below are the absence of their flags.
    int fit = t.choice("bitmap", {"place", "stretch", "tile"}).value_or(0);
    if (fit == 1) a.flags |= appearance::FLAG_STRETCH;
    if (fit == 2) a.flags |= appearance::FLAG_TILE;
    int h = t.choice("bitmap_horizontal", {"left", "centre", "right"}).value_or(0);
    if (h == 1) a.flags |= appearance::FLAG_CENTRE_X;
    if (h == 2) a.flags |= appearance::FLAG_RIGHT;
    int v = t.choice("bitmap_vertical", {"top", "centre", "bottom"}).value_or(0);
    if (v == 1) a.flags |= appearance::FLAG_CENTRE_Y;
    if (v == 2) a.flags |= appearance::FLAG_BOTTOM;
    a.wizardWidth = int32_t(t.integer("width", 320, 4000).value_or(a.wizardWidth));
    a.wizardHeight = int32_t(t.integer("height", 240, 4000).value_or(a.wizardHeight));
    ThemeMetrics m = themeMetrics(theme);
    a.wizardFont = fontFrom(t, "font", m.fontFace, m.fontHeight, 400, false);
    // Both bits default to on, so only an explicit false leaves one out.
    a.styleBits = 0;
    if (t.boolean("etched_button_bar").value_or(true)) a.styleBits |= appearance::STYLE_ETCHED_BAR;
    if (t.boolean("themed_controls").value_or(true)) a.styleBits |= appearance::STYLE_THEMED_CONTROLS;
    a.buttonBarColour = colour(t, "button_bar_colour", a.buttonBarColour);
    a.buttonBarHeight = int32_t(t.integer("button_bar_height", 24, 200).value_or(a.buttonBarHeight));
}

// The order of the pushes is the numbering the layouts use: side image 1, header image 2, and the
// entries of "images" from 3 on.
void readPanelImages(const ProjectContext& c, TableReader& t, Project& p) {
    p.panelImages.push_back(imageKey(c, t, "side_image", "side"));
    p.panelImages.push_back(imageKey(c, t, "header_image", "header"));
    for (const std::string& extra : t.texts("images").value_or(std::vector<std::string>{}))
        p.panelImages.push_back(ImageSource{inputFile(c, t, "images", extra), "", ""});
}

void readBackgrounds(const ProjectContext& c, TableReader& t, Project& p) {
    for (TableReader& b : t.tables("background_bitmaps")) {
        BackgroundImage bg;
        std::optional<std::string> file = b.text("file");
        if (!file) b.fail("", "a background bitmap needs a file");
        bg.image.path = inputFile(c, b, "file", *file);
        bg.image.place = placeText(c.file, b.line(), b.path());
        // Without this key width and height stay 0, which stands for the image's own size; a
        // written size must therefore be positive in both directions.
        if (std::optional<std::vector<int64_t>> size = b.integers("screen", 2)) {
            if ((*size)[0] <= 0 || (*size)[1] <= 0) b.fail("screen", "a screen size is positive");
            bg.width = uint32_t((*size)[0]);
            bg.height = uint32_t((*size)[1]);
        }
        b.finish();
        p.backgrounds.push_back(bg);
    }
}

// [appearance.pages.NAME]: each over the default layout of its page, once the
// wizard's size is known.
PageOverrides readPageOverrides(TableReader& t, const AppearanceSpec& a, int imageCount, Theme theme) {
    // Works in two passes, so that every page name is checked before the first page table is read.
    PageOverrides overrides;
    std::optional<TableReader> pages = t.table("pages");
    if (!pages) return overrides;
    for (const std::string& name : pages->keys()) {
        if (std::find(PAGE_NAMES.begin(), PAGE_NAMES.end(), name) == PAGE_NAMES.end())
            pages->fail(name, "unknown page \"" + name + "\"");
        overrides.emplace_back(name, PageLayoutSpec());
    }
    for (auto& o : overrides) {
        // The position in PAGE_NAMES is the page type, so reordering that list changes which
        // default layout a name gets.
        int type = int(std::find(PAGE_NAMES.begin(), PAGE_NAMES.end(), o.first) - PAGE_NAMES.begin());
        o.second = defaultLayout(type, a.wizardWidth, a.wizardHeight, a.buttonBarHeight, theme);
        TableReader lt = *pages->table(o.first);
        layoutOverride(lt, o.second, imageCount);
    }
    pages->finish();
    return overrides;
}

// Adds one layout for each page type, in order. An override replaces the default whole, which
// loses nothing because it was itself started from that default.
void setLayouts(AppearanceSpec& a, const PageOverrides& overrides, Theme theme) {
    for (int type = 0; type < int(PAGE_NAMES.size()); ++type) {
        PageLayoutSpec l = defaultLayout(type, a.wizardWidth, a.wizardHeight, a.buttonBarHeight, theme);
        for (auto& o : overrides)
            if (o.first == PAGE_NAMES[size_t(type)]) l = o.second;
        a.layouts.emplace_back(type, l);
    }
}

}  // namespace

// The order matters: theme metrics give the default size, readWindow may change it, and only then
// can page layouts and buttons be computed from it. Panel images come before the page overrides,
// which check image numbers against their count.
void readAppearance(const ProjectContext& c, std::optional<TableReader> t, Project& p, bool silent) {
    AppearanceSpec& a = p.appearance;
    // Must precede readWindow, which adds bits; readProject adds the language chooser's bit after
    // this function returns.
    a.flags = 0;
    // These two colours are what readWindow falls back to when the table names none.
    a.colour1 = 0x00804000;
    a.colour2 = 0;
    PageOverrides overrides;
    // A project that names no theme keeps the look it always had: rebuilding
    // it gives the same installer. pavo new writes theme = "modern".
    Theme theme = t && t->choice("theme", {"classic", "modern"}).value_or(0) == 1 ? THEME_MODERN : THEME_CLASSIC;
    p.modernTheme = theme == THEME_MODERN;
    ThemeMetrics m = themeMetrics(theme);
    a.wizardWidth = m.width;
    a.wizardHeight = m.height;
    a.buttonBarHeight = m.buttonBarHeight;
    if (!t) {
        // Without a table the two built-in images still take numbers 1 and 2.
        p.panelImages = {ImageSource{"", "side", ""}, ImageSource{"", "header", ""}};
    } else {
        readWindow(*t, a, theme);
        readPanelImages(c, *t, p);
        readBackgrounds(c, *t, p);
        overrides = readPageOverrides(*t, a, int(p.panelImages.size()), theme);
    }
    if (silent) a.flags |= appearance::FLAG_SILENT;
    std::vector<ControlSpec> buttons = defaultButtons(a.wizardWidth, a.buttonBarHeight, theme);
    a.buttons = t ? controlList(*t, "buttons", buttons) : buttons;
    // Comes after the buttons, the last key read from this table.
    if (t) t->finish();
    setLayouts(a, overrides, theme);
    // A built-in image set to "none" leaves its number empty; the layouts then draw nothing there.
    for (ImageSource& img : p.panelImages)
        if (img.builtin == "none") img = ImageSource{"", "", img.place};
}

// p.title already holds the title from [product]; a text given here replaces it, and without one
// it stays.
void readTitle(TableReader& top, Project& p) {
    p.titleStyle.shadowColour = 0;
    p.titleStyle.titleColour = 0x00FFFFFF;
    if (std::optional<TableReader> title = top.table("title")) {
        if (std::optional<std::string> text = title->text("text")) {
            p.title = toAnsi(*title, "text", *text);
            // An explicitly empty text is how a project turns the title off.
            p.writeTitle = !p.title.empty();
        }
        p.titleStyle.shadowColour = colour(*title, "shadow_colour", p.titleStyle.shadowColour);
        p.titleStyle.titleColour = colour(*title, "colour", p.titleStyle.titleColour);
        p.titleStyle.rightAligned = title->boolean("right_aligned").value_or(false) ? 1 : 0;
        p.titleStyle.titleFont = fontFrom(*title, "font", "Arial", 50, 900, true);
        title->finish();
    }
    // Outside the block above because a title from [product] is held to the limit too. The size is
    // in bytes of the package's code page: 500 pass, 501 fail, and an "é" counts one in 1252 but
    // two in UTF-8.
    if (p.title.size() > 500) top.fail("title", limitText("an installer title", 500, p.title.size()), EXIT_LIMIT);
}
