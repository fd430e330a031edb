// The wizard's frame dialog with its header, side and button panels: their
// sizes, colours, images and etched lines, and the routing of the buttons.
#include "runtime/wizard/frame_win.h"

#include <windows.h>

#include "runtime/package/appearance_scale.h"
#include "runtime/package/language.h"
#include "runtime/resources/resource_ids.h"
#include "runtime/text/markup_win.h"
#include "runtime/text/message_box_win.h"
#include "runtime/engine/install_loop_win.h"
#include "runtime/wizard/controls_win.h"
#include "runtime/wizard/main_window_win.h"
#include "runtime/wizard/sequence_win.h"
#include "runtime/wizard/wizard_state_win.h"
#include "runtime/wizard/wizard_win.h"
#include "runtime/wizard/own_state.h"

// Builds the wizard's frame dialog and its header, side and button panels, paints them and passes
// button presses on. Creating the frame runs onFrameInit, which sizes it, makes the font and
// creates the three child dialogs, whose handles are kept in the shared wizard state. To paint, a
// handler gathers a PanelLook from the current layout or the appearance, and paintPanel draws it.
// A button command travels from frame to bar, is offered to the page, and only then becomes
// pressButton. Each panel frees its brush and clears its handle when it is destroyed.
WizardState wizard;

namespace {

// Each of these messages carries the control's device context in wParam, which is why the
// procedures hand wParam straight to answerColours.
bool isPanelColourMessage(UINT message) {
    return message == WM_CTLCOLORMSGBOX || message == WM_CTLCOLORBTN || message == WM_CTLCOLORDLG ||
           message == WM_CTLCOLORSTATIC;
}

// What one panel paints over its background.
struct PanelLook {
    const uint8_t* image;
    Rect imageRect;
    bool imageFrame;
    Rect separator;   // empty: none
    // The panel's own background, from which the etched lines take their shadow; COLOUR_UNSET
    // makes drawLines use the system colours.
    uint32_t colour;
};

struct Line { int32_t x, y, w, h; bool light; };

// On a panel with its own colour the shadow is derived from that colour and the light line is
// white, so the etching suits the panel and not the desktop theme.
void drawLines(HDC dc, const Line* lines, int count, uint32_t colour) {
    uint32_t shadow = colour == COLOUR_UNSET ? GetSysColor(COLOR_BTNSHADOW) : shadowOf(colour);
    uint32_t light = colour == COLOUR_UNSET ? GetSysColor(COLOR_BTNHIGHLIGHT) : 0xFFFFFF;
    for (int i = 0; i < count; ++i)
        fillSolidRect(dc, lines[i].x, lines[i].y, lines[i].w, lines[i].h, lines[i].light ? light : shadow);
}

// A layoutDpi of 0 counts as 96, the size the images are stored in.
unsigned imageDpi() { return packageState().layoutDpi ? packageState().layoutDpi : 96; }

void paintPanel(HDC dc, const PanelLook& look) {
    if (look.image) {
        HPALETTE previous;
        HPALETTE palette = selectImagePalette(dc, look.image, &previous);
        const Rect& r = look.imageRect;
        // Stored for 96 DPI: stretched smoothly with the layout.
        unsigned dpi = imageDpi();
        if (dpi != 96) SetStretchBltMode(dc, HALFTONE);
        // onPanelPaint gives the placement function this same scaled size, so the two calculations
        // must change together or the picture and its frame drift apart.
        drawDib(dc, look.image, r.left, r.top, scaleToDpi(dibWidth(look.image), dpi), scaleToDpi(dibHeight(look.image), dpi));
        if (look.imageFrame) {
            // Dark above and left, light below and right, so the image looks sunken. The light
            // lines own the shared corners: for a rectangle from (10, 10) to (110, 60) the top
            // line covers x 10 to 108 and the right line x 109 over the full height.
            const Line frame[] = {{r.left, r.top, r.right - r.left - 1, 1, false},
                                  {r.left, r.top, 1, r.bottom - r.top - 1, false},
                                  {r.left, r.bottom - 1, r.right - r.left, 1, true},
                                  {r.right - 1, r.top, 1, r.bottom - r.top, true}};
            drawLines(dc, frame, 4, look.colour);
        }
        restorePalette(dc, palette, previous);
    }
    const Rect& s = look.separator;
    if (s.right <= s.left) return;
    int32_t w = s.right - s.left, h = s.bottom - s.top;
    // A width of exactly 2 marks a vertical separator. A side panel 200 wide passes 198 to 200,
    // giving shadow at x 198 and light at 199; a header 60 high passes y 58 to 60 over its full
    // width and takes the other branch.
    if (w == 2) {
        const Line vertical[] = {{s.left, s.top, 1, h, false}, {s.right - 1, s.top, 1, h, true}};
        drawLines(dc, vertical, 2, look.colour);
    } else {
        const Line horizontal[] = {{s.left, s.top, w, 1, false}, {s.left, s.bottom - 1, w, 1, true}};
        drawLines(dc, horizontal, 2, look.colour);
    }
}

INT_PTR paintPanelWindow(HWND panel, const PanelLook& look) {
    PAINTSTRUCT paint;
    // BeginPaint and EndPaint run even when there is nothing to draw, because they validate the
    // window; without them WM_PAINT would keep coming back.
    HDC dc = BeginPaint(panel, &paint);
    if (look.image || look.separator.right > look.separator.left) paintPanel(dc, look);
    EndPaint(panel, &paint);
    return TRUE;
}

const uint8_t* layoutImage(size_t field) { return imageIn(packageState().panelImageListData, int32_t(layoutU32(field))); }

// The header along the top and the side panel down the left: the same
// drawing with their own fields.
INT_PTR onPanelPaint(HWND panel, bool header) {
    RECT c;
    GetClientRect(panel, &c);
    uint32_t flags = layoutU32(layout::LAYOUT_FLAGS);
    PanelLook look = {};
    look.colour = layoutU32(header ? layout::HEADER_COLOUR : layout::SIDE_COLOUR);
    // The header's flag bits are the side panel's moved up by four. Flags of 0x500 give the header
    // a separator and an image frame and leave the side panel plain.
    if (flags & (header ? 0x100 : 0x10))
        look.separator = header ? Rect{0, c.bottom - 2, c.right, c.bottom} : Rect{c.right - 2, 0, c.right, c.bottom};
    look.image = layoutImage(header ? layout::HEADER_IMAGE : layout::SIDE_IMAGE);
    if (look.image)
        look.imageRect = (header ? headerImageRect : sideImageRect)(flags, c.right, c.bottom,
                                                                   scaleToDpi(dibWidth(look.image), imageDpi()),
                                                                   scaleToDpi(dibHeight(look.image), imageDpi()));
    look.imageFrame = flags & (header ? 0x400 : 0x40);
    return paintPanelWindow(panel, look);
}

INT_PTR onBarPaint(HWND bar) {
    RECT c;
    GetClientRect(bar, &c);
    PanelLook look = {};
    look.colour = lookU32(appearance::BUTTON_BAR_COLOUR);
    if (lookU32(appearance::STYLE_BITS) & appearance::STYLE_ETCHED_BAR) look.separator = Rect{0, 0, c.right, 2};
    return paintPanelWindow(bar, look);
}

INT_PTR onBarInit(HWND bar) {
    uint32_t colour = lookU32(appearance::BUTTON_BAR_COLOUR);
    // A brush is made even for an unset colour, but barProc passes no text colour, so
    // answerColours then returns 0 and the default colours apply.
    wizard.barBrush = makeBrush(colour, COLOR_BTNFACE);
    const uint8_t* block = packageState().appearanceBlockData;
    buildControls(bar, lookU32(appearance::BUTTON_COUNT), block + lookU32(appearance::BUTTONS_OFFSET), colour,
                  COLOUR_UNSET);
    // The order must match the texts of GROUP_BUTTONS: index 0 labels Back, 1 Next and 2 Exit.
    static const int ids[] = {ID_BACK, IDOK, IDCANCEL};
    for (int i = 0; i < 3; ++i) SetDlgItemTextA(bar, ids[i], getText(GROUP_BUTTONS, unsigned(i)));
    int32_t height = int32_t(lookU32(appearance::BUTTON_BAR_HEIGHT));
    // The bar sits along the bottom edge: a wizard 400 high with a bar of 50 puts it at y 350.
    SetWindowPos(bar, nullptr, 0, int32_t(lookU32(appearance::WIZARD_HEIGHT)) - height,
                 int32_t(lookU32(appearance::WIZARD_WIDTH)), height, SWP_NOZORDER);
    return TRUE;
}

// Exit asks first unless the mask says otherwise. A confirmed Exit before the
// installation completed is a cancelled installation, not a success.
void onExitPressed() {
    if (!(wizard.buttonMask & EXIT_UNCONFIRMED)) {
        // Answering No returns before anything has changed, so the wizard stays on its page.
        if (!askYesNo(MSG_EXIT_EARLY, MSG_NOT_COMPLETED)) return;
        cancelInstallation();
    }
    pressButton(BUTTON_EXIT);
}

INT_PTR onBarCommand(WPARAM wParam, LPARAM lParam) {
    // Enter and Escape arrive as the frame's IDOK and IDCANCEL even while the
    // button is disabled: a disabled button does nothing (the licence's gate).
    HWND button = GetDlgItem(wizard.buttonBar, LOWORD(wParam));
    // The button is null when the command comes from a control that is not on the bar; such
    // commands go on to the page.
    if (button && !IsWindowEnabled(button)) return TRUE;
    // The page has the first say: a nonzero answer ends the command here, so a page can hold back
    // Next, Back or Exit.
    if (wizard.pageDialog && SendMessageA(wizard.pageDialog, WM_COMMAND, wParam, lParam)) return TRUE;
    switch (LOWORD(wParam)) {
    case IDOK: pressButton(BUTTON_NEXT); break;
    case ID_BACK: pressButton(BUTTON_BACK); break;
    case IDCANCEL: onExitPressed(); break;
    }
    return TRUE;
}

// The header and the side panel; the handle tells which (both only hide at
// WM_INITDIALOG, before it is known).
INT_PTR CALLBACK panelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
    bool header = panel == wizard.headerPanel;
    HBRUSH* brush = header ? &wizard.headerBrush : &wizard.sideBrush;
    switch (message) {
    case WM_INITDIALOG: ShowWindow(panel, SW_HIDE); return TRUE;
    case WM_PAINT: return onPanelPaint(panel, header);
    case WM_NCDESTROY:
        // The header flag was worked out on entry, before the handle is cleared below, so the
        // right brush and handle are reset.
        releaseBrush(brush);
        *(header ? &wizard.headerPanel : &wizard.sidePanel) = nullptr;
        return FALSE;
    }
    if (isPanelColourMessage(message))
        return answerColours(wParam, header ? layoutU32(layout::HEADER_TEXT_COLOUR) : COLOUR_UNSET,
                             layoutU32(header ? layout::HEADER_COLOUR : layout::SIDE_COLOUR), *brush);
    return commonNotify(panel, message, wParam, lParam);
}

// WM_INITDIALOG arrives while the dialog is still being created, before wizard.buttonBar is set,
// so onBarInit works with the handle it is given.
INT_PTR CALLBACK barProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: return onBarInit(bar);
    case WM_PAINT: return onBarPaint(bar);
    case WM_COMMAND: return onBarCommand(wParam, lParam);
    case WM_NCDESTROY:
        releaseBrush(&wizard.barBrush);
        wizard.buttonBar = nullptr;
        return FALSE;
    }
    if (isPanelColourMessage(message))
        return answerColours(wParam, COLOUR_UNSET, lookU32(appearance::BUTTON_BAR_COLOUR), wizard.barBrush);
    return commonNotify(bar, message, wParam, lParam);
}

HWND createChildDialog(HWND parent, int resource, DLGPROC procedure) {
    return CreateDialogParamA(startupState().appInstance, MAKEINTRESOURCEA(resource), parent, procedure, 0);
}

INT_PTR onFrameInit(HWND frame) {
    // Stored here because createMainWindow only tests the created handle for null and does not
    // keep it.
    ownWizard().frameDialog = frame;
    int32_t w = int32_t(lookU32(appearance::WIZARD_WIDTH)), h = int32_t(lookU32(appearance::WIZARD_HEIGHT));
    int32_t x = 0, y = 0;
    if (fullScreen()) {
        RECT r = {0, 0, w, h};
        // In full-screen mode the frame has borders of its own, so the outer size is enlarged to
        // leave the client area at the wizard's size. In windowed mode it stays at (0, 0) inside
        // the main window.
        AdjustWindowRectEx(&r, 0x80C80080, FALSE, 0);
        w = r.right - r.left;
        h = r.bottom - r.top;
        RECT main;
        GetWindowRect(ownWizard().mainWindow, &main);
        x = centredStart(wizard.screenCentre.x, w, main.right - main.left);
        y = centredStart(wizard.screenCentre.y, h, main.bottom - main.top);
    }
    SetWindowPos(frame, nullptr, x, y, w, h, SWP_NOZORDER);
    ownWizard().wizardFont = CreateFontIndirectA(reinterpret_cast<const LOGFONTA*>(packageState().appearanceBlockData +
                                                                             appearance::WIZARD_FONT));
    wizard.headerPanel = createChildDialog(frame, IDD_PANEL, panelProc);
    wizard.sidePanel = createChildDialog(frame, IDD_PANEL, panelProc);
    wizard.buttonBar = createChildDialog(frame, IDD_FRAME_WINDOWED, barProc);
    // Posted, so the caption is drawn as active once creation has finished.
    PostMessageA(frame, WM_NCACTIVATE, TRUE, 0);
    return TRUE;
}

INT_PTR onFrameSysCommand(HWND frame, WPARAM command) {
    // Windows uses the low four bits of the command itself, so they are masked off before
    // comparing.
    switch (command & 0xFFF0) {
    case SC_MINIMIZE:
        // Minimising the frame minimises the main window instead, so the two do not part.
        ShowWindow(ownWizard().mainWindow, SW_MINIMIZE);
        return setDialogResult(frame, 0);
    case SC_CLOSE:
        if (wizard.buttonBar) {
            PostMessageA(wizard.buttonBar, WM_COMMAND, IDCANCEL, 0);
            return setDialogResult(frame, 0);
        }
        // Without a button bar there is no Exit button to ask through, so the result is set
        // directly.
        ownWizard().pageResult = PAGE_RESULT_EXIT;
        break;
    }
    return FALSE;
}

}  // namespace

INT_PTR CALLBACK frameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: return onFrameInit(frame);
    case WM_COMMAND:
        // Enter and Escape reach the frame as IDOK and IDCANCEL: they act as Next and Exit.
        if (wizard.buttonBar) PostMessageA(wizard.buttonBar, WM_COMMAND, wParam, lParam);
        return TRUE;
    case WM_SYSCOMMAND:
        if (onFrameSysCommand(frame, wParam)) return TRUE;
        break;
    case WM_NCDESTROY:
        // The children are already destroyed when WM_NCDESTROY arrives, so no control still uses
        // the font.
        if (ownWizard().wizardFont) DeleteObject(ownWizard().wizardFont);
        ownWizard().wizardFont = nullptr;
        return FALSE;
    }
    return commonNotify(frame, message, wParam, lParam);
}

void releaseBrush(HBRUSH* brush) {
    if (*brush) DeleteObject(*brush);
    *brush = nullptr;
}

// The caller owns the brush and frees it with releaseBrush. A system colour is read once, so a
// later theme change does not reach an existing brush.
HBRUSH makeBrush(uint32_t colour, int systemColour) {
    return CreateSolidBrush(colour == COLOUR_UNSET ? GetSysColor(systemColour) : colour);
}

INT_PTR answerColours(WPARAM dc, uint32_t text, uint32_t background, HBRUSH brush) {
    if (text == COLOUR_UNSET && background == COLOUR_UNSET) return 0;
    if (text != COLOUR_UNSET) SetTextColor(HDC(dc), text);
    if (background != COLOUR_UNSET) SetBkColor(HDC(dc), background);
    return INT_PTR(brush);
}

// An opaque text call with no text fills the rectangle without a brush to create and delete. It
// leaves the context's background colour changed.
void fillSolidRect(HDC dc, int x, int y, int width, int height, uint32_t colour) {
    RECT r = {x, y, x + width, y + height};
    SetBkColor(dc, colour);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

void destroyChildren(HWND window) {
    if (!window) return;
    // The first child is looked up anew each time, since destroying one window may take others
    // with it. A failed destruction ends the loop, which would otherwise meet the same child
    // forever.
    while (HWND child = GetWindow(window, GW_CHILD))
        if (!DestroyWindow(child)) break;
}
