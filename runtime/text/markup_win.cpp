// Markup into controls, the process-wide link table, and the notifications
// that open links and keep static rich text unselected.
#include "runtime/text/markup_win.h"

#include <richedit.h>
#include <string.h>

#include "runtime/base/buffers.h"
#include "runtime/text/markup.h"

static_assert(MARKUP_MASK_LINK == CFM_LINK && MARKUP_MASK_COLOUR == CFM_COLOR && MARKUP_MASK_SIZE == CFM_SIZE &&
                  CFM_BOLD == 1 && CFM_ITALIC == 2 && CFM_UNDERLINE == 4 && CFM_STRIKEOUT == 8,
              "the tag table's masks are the control's");
static_assert(sizeof(CHARFORMATA) == 60, "the rich-text format structure of 32-bit Windows");

MarkupHooks markupHooks;

namespace {

struct LinkSlot {
    HWND control;
    char* links;
};
// Controls 1 to 50 have slots of their own; every further one takes the last
// slot from the one before it.
constexpr int OWN_LINK_SLOTS = 50;
LinkSlot linkTable[OWN_LINK_SLOTS + 1];

// The window class, cut to length characters, equals wanted in any case.
bool classIs(HWND window, const char* wanted, int length) {
    char name[20];
    int n = GetClassNameA(window, name, sizeof name);
    if (n <= 0) return false;
    if (n > length) name[length] = 0;
    return lstrcmpiA(name, wanted) == 0;
}

void formatRange(HWND control, LONG start, LONG end, DWORD mask, COLORREF colour, unsigned points) {
    CHARRANGE range = {start, end};
    SendMessageA(control, EM_EXSETSEL, 0, LPARAM(&range));
    CHARFORMATA format;
    memset(&format, 0, sizeof format);
    format.cbSize = sizeof format;
    format.dwMask = mask;
    // dwEffects stays 0 for a colour, which also ends the automatic colour.
    if (mask == CFM_COLOR) format.crTextColor = colour;
    else if (mask == CFM_SIZE) format.yHeight = LONG(points * 20);
    else format.dwEffects = mask;
    SendMessageA(control, EM_SETCHARFORMAT, SCF_SELECTION, LPARAM(&format));
}

void applyFormatting(HWND control, const MarkupOutput& parsed) {
    COLORREF colour = markupHooks.panelTextColour ? markupHooks.panelTextColour(GetParent(control)) : MARKUP_NO_COLOUR;
    if (!parsed.runCount && colour == MARKUP_NO_COLOUR) return;
    // The selections below must not reach commonNotify as the user's.
    LRESULT events = SendMessageA(control, EM_GETEVENTMASK, 0, 0);
    if (events & ENM_SELCHANGE) SendMessageA(control, EM_SETEVENTMASK, 0, events & ~ENM_SELCHANGE);
    if (colour != MARKUP_NO_COLOUR) formatRange(control, 0, 0x7FFFFFFF, CFM_COLOR, colour, 0);
    for (size_t i = 0; i < parsed.runCount; ++i) {
        const MarkupRun& run = parsed.runs[i];
        const MarkupTag& tag = MARKUP_TAGS[run.row];
        formatRange(control, LONG(run.start), LONG(run.end), tag.mask, tag.colour, run.fontSize);
    }
    if (events & ENM_SELCHANGE) SendMessageA(control, EM_SETEVENTMASK, 0, events);
    SendMessageA(control, EM_SETSEL, WPARAM(-1), 0);
}

// A link's target, else its own text (a URL the control found by itself),
// opened with the type its name ends in.
void openLink(HWND sender, CHARRANGE range) {
    if (!markupHooks.expandPath || !markupHooks.openDocument) return;
    char text[LINK_TEXT_CAPACITY];
    text[0] = 0;
    if (const char* target = findLink(sender, range.cpMin)) {
        // A name cut to the buffer would open another document.
        if (markupHooks.expandPath(text, target, sizeof text) >= sizeof text) return;
    } else {
        // The control writes up to two bytes per character in a double-byte
        // code page: the range must fit even then.
        if (range.cpMin < 0 || range.cpMax <= range.cpMin || range.cpMax - range.cpMin > LONG(sizeof text - 1) / 2)
            return;
        TEXTRANGEA request = {range, text};
        SendMessageA(sender, EM_GETTEXTRANGE, 0, LPARAM(&request));
        text[sizeof text - 1] = 0;
    }
    if (text[0]) markupHooks.openDocument(text, linkDocumentType(text));
}

}  // namespace

void renderMarkup(HWND control, const char* text) {
    if (!control) return;
    size_t length = strlen(text);
    size_t runs = markupRunCapacity(length);
    size_t linkBytes = markupLinkCapacity(length);
    char* work = nullptr;
    char* links = nullptr;
    // Runs first, where the allocation is aligned. Without memory the
    // control keeps its text.
    if (allocateBuffer(runs * sizeof(MarkupRun) + length + 1, &work) && allocateBuffer(linkBytes, &links)) {
        bool richEdit20 = classIs(control, "RichEdit20A", 19);
        MarkupOutput parsed = {work + runs * sizeof(MarkupRun), length + 1, reinterpret_cast<MarkupRun*>(work), runs, 0,
                               links, linkBytes, 0, richEdit20};
        parseMarkup(text, parsed);
        SetWindowTextA(control, parsed.text);
        if (richEdit20 || classIs(control, "RICHEDIT", 19)) {
            applyFormatting(control, parsed);
            if (parsed.linkCount) {
                setLinks(control, links);
                links = nullptr;
            }
        }
    }
    releaseBuffer(&links);
    releaseBuffer(&work);
}

void setLinks(HWND control, char* links) {
    int i = 0;
    while (i < OWN_LINK_SLOTS && linkTable[i].control && linkTable[i].control != control) ++i;
    // The slot's earlier list: this control's, or in the last slot the previous control's.
    releaseBuffer(&linkTable[i].links);
    linkTable[i].control = control;
    linkTable[i].links = links;
}

const char* findLink(HWND control, LONG position) {
    for (const LinkSlot& slot : linkTable) {
        if (!slot.control) break;
        if (slot.control == control) return findLinkTarget(slot.links, position);
    }
    return nullptr;
}

void clearLinks() {
    for (LinkSlot& slot : linkTable) {
        releaseBuffer(&slot.links);
        slot.control = nullptr;
    }
}

LRESULT commonNotify(HWND, UINT message, WPARAM, LPARAM lParam) {
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    if (message != WM_NOTIFY || !header || !header->hwndFrom) return 0;
    if ((header->code != EN_LINK && header->code != EN_SELCHANGE) || !classIs(header->hwndFrom, "RichEdit", 8))
        return 0;
    if (header->code == EN_SELCHANGE) {
        // Only static rich text asks for these: it never shows a selection.
        SendMessageA(header->hwndFrom, EM_SETSEL, WPARAM(-1), 0);
        SendMessageA(header->hwndFrom, EM_HIDESELECTION, TRUE, 0);
    } else {
        const ENLINK* link = reinterpret_cast<const ENLINK*>(lParam);
        if (link->msg == WM_LBUTTONUP) openLink(header->hwndFrom, link->chrg);
    }
    return 0;
}
