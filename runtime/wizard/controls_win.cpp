// The controls the wizard builds from layouts, the rich-text behaviour, and
// the common procedure of every page.
#include "runtime/wizard/controls_win.h"

#include <windows.h>
#include <richedit.h>

#include "runtime/text/markup_win.h"
#include "runtime/wizard/frame_win.h"
#include "runtime/wizard/wizard_state_win.h"
#include "runtime/wizard/own_state.h"

namespace {

// A page type without a layout is shown plain: no panels, no controls,
// system colours; its procedure still runs.
const uint8_t EMPTY_LAYOUT[layout::HEAD_SIZE] = {
    0,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0,    0,    0,    0,    0,    0,    0,    0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
};

// Kinds 3 to 6 share one window class and differ by the style in their record. An unknown kind
// gives null, which buildControls skips.
const char* controlClass(uint16_t kind) {
    switch (kind) {
    case KIND_STATIC: return "STATIC";
    case KIND_EDIT: return "EDIT";
    case 3: case 4: case 5: case 6: return "BUTTON";
    case KIND_PROGRESS: return "msctls_progress32";
    case KIND_RICH_TEXT: return startupState().hasRichEdit20 ? "RichEdit20A" : "RICHEDIT";
    }
    return nullptr;
}

// Static rich text (ENM_SELCHANGE in its mask) never takes the focus, and a
// disabled one is drawn in its normal colours.
LRESULT CALLBACK richTextProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    // The user data slot holds the control's original procedure, put there by setUpRichText;
    // storing anything else in it would break every call below.
    WNDPROC old = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(control, GWLP_USERDATA));
    if (!old) return 0;
    if (message == WM_SETFOCUS && (SendMessageA(control, EM_GETEVENTMASK, 0, 0) & ENM_SELCHANGE)) return 0;
    if ((message == WM_PAINT || message == WM_ERASEBKGND) && !IsWindowEnabled(control)) {
        // The control is enabled just while its own procedure paints, so it does not choose its
        // disabled look, and is disabled again afterwards.
        EnableWindow(control, TRUE);
        LRESULT result = CallWindowProcA(old, control, message, wParam, lParam);
        EnableWindow(control, FALSE);
        // Switching the enabled state can invalidate the control again; validating it keeps one
        // WM_PAINT from leading to the next.
        if (message == WM_PAINT) ValidateRect(control, nullptr);
        return result;
    }
    return CallWindowProcA(old, control, message, wParam, lParam);
}

// box tells a control with its own box colour from static text that blends into the panel. It
// decides the background and, through the event mask, whether richTextProc lets the control take
// the focus.
void setUpRichText(HWND control, bool box, uint32_t background, uint32_t boxColour) {
    // The old procedure must be stored before the new one is installed, because richTextProc
    // answers 0 to everything while the slot is empty.
    SetWindowLongPtrA(control, GWLP_USERDATA, GetWindowLongPtrA(control, GWLP_WNDPROC));
    SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(richTextProc));
    // Static text always needs a background set, with the button face when the panel has no
    // colour. A box without a colour keeps the control's default.
    if (!box) SendMessageA(control, EM_SETBKGNDCOLOR, 0, background != COLOUR_UNSET ? background : GetSysColor(COLOR_BTNFACE));
    else if (boxColour != COLOUR_UNSET) SendMessageA(control, EM_SETBKGNDCOLOR, 0, boxColour);
    // This bit also serves as the mark of static text that richTextProc tests on WM_SETFOCUS, so
    // changing the mask later changes the focus behaviour.
    LPARAM mask = box ? 0 : ENM_SELCHANGE;
    if (startupState().hasRichEdit20) {
        SendMessageA(control, EM_AUTOURLDETECT, TRUE, 0);
        mask |= ENM_LINK;
    }
    SendMessageA(control, EM_SETEVENTMASK, 0, mask);
}

// The brushes and wizard.pageDialog are set before the controls are built, so colour requests and
// panelTextColour already find them when the first control appears.
INT_PTR onPageInit(HWND page) {
    wizard.pageBrush = makeBrush(layoutU32(layout::PAGE_COLOUR), COLOR_BTNFACE);
    wizard.boxBrush = makeBrush(layoutU32(layout::BOX_COLOUR), COLOR_WINDOW);
    wizard.pageDialog = page;
    const uint8_t* l = currentLayout();
    // The offset of the control records counts from the start of the layout, not of the appearance
    // block.
    buildControls(page, getU16(l + layout::PAGE_CONTROL_COUNT), l + getU32(l + layout::PAGE_CONTROLS_OFFSET),
                  layoutU32(layout::PAGE_COLOUR), layoutU32(layout::BOX_COLOUR));
    int32_t side = int32_t(layoutU32(layout::SIDE_WIDTH)), header = int32_t(layoutU32(layout::HEADER_HEIGHT));
    // The page gets what the side panel, header and button bar leave. A wizard of 500 x 360 with a
    // side of 150, a header of 60 and a bar of 40 gives a page of 350 x 260 at (150, 60).
    int32_t width = int32_t(lookU32(appearance::WIZARD_WIDTH)) - side;
    int32_t height = int32_t(lookU32(appearance::WIZARD_HEIGHT)) - int32_t(lookU32(appearance::BUTTON_BAR_HEIGHT)) - header;
    SetWindowPos(page, nullptr, side, header, width, height, SWP_NOZORDER);
    return TRUE;
}

// Runs on WM_NCDESTROY, when the child controls are already gone and can no longer ask for the
// brushes.
INT_PTR onPageDestroyed(HWND page) {
    releaseBrush(&wizard.pageBrush);
    releaseBrush(&wizard.boxBrush);
    // Each handle is cleared only while it still names this page, so one that already names
    // another window is kept.
    if (wizard.pageDialog == page) wizard.pageDialog = nullptr;
    if (wizard.keyboardPage == page) wizard.keyboardPage = nullptr;
    return FALSE;
}

}  // namespace

// Matches by window handle, so a parent that is neither the header nor the current page, such as
// the restart prompt, gets no panel colour.
COLORREF panelTextColour(HWND parent) {
    if (parent == wizard.headerPanel) return layoutU32(layout::HEADER_TEXT_COLOUR);
    if (parent == wizard.pageDialog) return layoutU32(layout::PAGE_TEXT_COLOUR);
    return MARKUP_NO_COLOUR;
}

// Never null, so callers read fields without a check. The layout is looked up again on each call
// and follows currentPageType.
const uint8_t* currentLayout() {
    const uint8_t* l = layoutIn(packageState().appearanceBlockData, ownWizard().currentPageType);
    return l ? l : EMPTY_LAYOUT;
}

void buildControls(HWND parent, unsigned count, const uint8_t* d, uint32_t background, uint32_t box) {
    // The record pointer advances in the loop header, so a skipped kind or a failed creation still
    // moves on to the next record.
    for (; count > 0; --count, d += control::SIZE) {
        uint16_t kind = getU16(d + control::KIND);
        const char* cls = controlClass(kind);
        if (!cls) continue;
        int32_t left = getI32(d + control::LEFT), top = getI32(d + control::TOP);
        HWND c = CreateWindowExA(getU32(d + control::EX_STYLE), cls, "", getU32(d + control::STYLE), left, top,
                                 int32_t(getU32(d + control::RIGHT) - uint32_t(left)),
                                 int32_t(getU32(d + control::BOTTOM) - uint32_t(top)), parent,
                                 reinterpret_cast<HMENU>(uintptr_t(getU16(d + control::ID))), startupState().appInstance,
                                 nullptr);
        if (!c) continue;
        if (ownWizard().wizardFont) SendMessageA(c, WM_SETFONT, WPARAM(ownWizard().wizardFont), FALSE);
        // Bit 0 of the control flags marks a box; the other bits are not passed on.
        if (kind == KIND_RICH_TEXT) setUpRichText(c, getU32(d + control::CONTROL_FLAGS) & 1, background, box);
    }
}

INT_PTR CALLBACK defaultPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: return onPageInit(page);
    case WM_CTLCOLOREDIT:
        // Read-only and disabled edit controls send WM_CTLCOLORSTATIC instead, so they get the
        // page colours below, not the box colours.
        return answerColours(wParam, layoutU32(layout::PAGE_TEXT_COLOUR), layoutU32(layout::BOX_COLOUR), wizard.boxBrush);
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
        return answerColours(wParam, layoutU32(layout::PAGE_TEXT_COLOUR), layoutU32(layout::PAGE_COLOUR), wizard.pageBrush);
    case WM_NCDESTROY: return onPageDestroyed(page);
    }
    return commonNotify(page, message, wParam, lParam);
}
