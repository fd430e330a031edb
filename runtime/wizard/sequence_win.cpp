// The wizard's sequence: the page order, hosting one page at a time in the
// frame, the modal loop that also advances the installation, and the page
// protocol's helpers.
#include "runtime/wizard/sequence_win.h"

#include <windows.h>

#include "runtime/base/buffers.h"
#include "runtime/engine/install_loop_win.h"
#include "runtime/base/bounded_text.h"
#include "runtime/package/language.h"
#include "runtime/package/volume_reader_win.h"
#include "runtime/resources/resource_ids.h"
#include "runtime/text/markup_win.h"
#include "runtime/wizard/controls_win.h"
#include "runtime/wizard/frame_win.h"
#include "runtime/wizard/pages/confirmation_page_win.h"
#include "runtime/wizard/pages/directory_page_win.h"
#include "runtime/wizard/pages/finish_page_win.h"
#include "runtime/wizard/pages/progress_page_win.h"
#include "runtime/wizard/pages/text_pages_win.h"
#include "runtime/wizard/wizard_state_win.h"
#include "runtime/wizard/wizard_win.h"
#include "runtime/wizard/own_state.h"

namespace {

// PAGE_HANDLERS by page type; the empty slots 7 to 9 show the blank page.
const DLGPROC PAGE_HANDLERS[11] = {
    welcomePageProc, informationPageProc, licencePageProc, directoryPageProc, confirmationPageProc,
    progressPageProc, finishPageProc, blankPageProc, blankPageProc, blankPageProc, blankPageProc,
};

const InstallHost SILENT_HOST = {pumpWizardMessages, nullptr, nullptr, exitPressed};

uint32_t wizardOptions() { return getU32(packageState().currentLanguageBlock + lang::WIZARD_OPTIONS); }

// The page order's entry at a position; the end marker beyond it.
int pageAt(int position) {
    if (position < 0 || size_t(position) >= lang::PAGE_ORDER_SIZE) return lang::PAGE_ORDER_END;
    return packageState().currentLanguageBlock[lang::PAGE_ORDER + size_t(position)];
}

int firstPosition(int pageType) {
    for (int k = 0; pageAt(k) != lang::PAGE_ORDER_END; ++k)
        if (pageAt(k) == pageType) return k;
    return -1;
}

int buttonId(uint32_t button) {
    switch (button) {
    case BUTTON_BACK: return ID_BACK;
    case BUTTON_NEXT: return IDOK;
    case BUTTON_EXIT: return IDCANCEL;
    }
    return 0;
}

// Shows or hides a panel for the page, with a new brush of its colour.
void placePanel(HWND panel, HBRUSH* brush, uint32_t colour, bool shown, int x, int y, int width, int height) {
    releaseBrush(brush);
    if (!shown) {
        ShowWindow(panel, SW_HIDE);
        return;
    }
    *brush = makeBrush(colour, COLOR_BTNFACE);
    SetWindowPos(panel, nullptr, x, y, width, height, SWP_NOZORDER);
    ShowWindow(panel, SW_SHOW);
    UpdateWindow(panel);
}

// The title is bold unless it brings its own markup.
void renderTitle(HWND control, const char* title) {
    char* bold = nullptr;
    size_t size = strlen(title) + 8;
    if (title[0] != '<' && allocateBuffer(size, &bold)) {
        copyText(bold, size, "<b>");
        appendText(bold, size, title);
        appendText(bold, size, "</b>");
        title = bold;
    }
    renderMarkup(control, title);
    releaseBuffer(&bold);
}

void showPanels(const uint8_t* l) {
    int32_t width = int32_t(lookU32(appearance::WIZARD_WIDTH));
    int32_t side = getI32(l + layout::SIDE_WIDTH), headerHeight = getI32(l + layout::HEADER_HEIGHT);
    HWND header = wizard.headerPanel;
    destroyChildren(header);
    if (headerHeight) {
        uint32_t colour = getU32(l + layout::HEADER_COLOUR);
        buildControls(header, getU16(l + layout::HEADER_CONTROL_COUNT), l + getU32(l + layout::HEADER_CONTROLS_OFFSET),
                      colour, COLOUR_UNSET);
        renderTitle(GetDlgItem(header, ID_PAGE_TITLE), getText(unsigned(ownWizard().currentPageType), 0));
        renderMarkup(GetDlgItem(header, ID_PAGE_SUBTITLE), getText(unsigned(ownWizard().currentPageType), 1));
    }
    placePanel(header, &wizard.headerBrush, getU32(l + layout::HEADER_COLOUR), headerHeight != 0, side, 0,
               width - side, headerHeight);
    int32_t height = int32_t(lookU32(appearance::WIZARD_HEIGHT)) - int32_t(lookU32(appearance::BUTTON_BAR_HEIGHT));
    placePanel(wizard.sidePanel, &wizard.sideBrush, getU32(l + layout::SIDE_COLOUR), side != 0, 0, 0, side, height);
    if (headerHeight) InvalidateRect(header, nullptr, TRUE);
}

// One installation step per turn; after the last, the finish page.
void advanceInstallation() {
    if (continueInstallation() || ownWizard().pageResult) return;
    // The reader's disk prompt cancelled the run: the wizard ends as after Cancel.
    if (runOutcome().installAborted) {
        pressButton(BUTTON_EXIT);
        return;
    }
    if (!packageState().previewMode) jumpToPage(PAGE_FINISH);
}

int hostPage(DLGPROC procedure) {
    showPanels(currentLayout());
    ownWizard().pageResult = 0;
    HWND page = CreateDialogParamA(startupState().appInstance, MAKEINTRESOURCEA(IDD_FRAME_WINDOWED), ownWizard().frameDialog,
                                   procedure, 0);
    if (!page) return PAGE_RESULT_EXIT;
    while (!ownWizard().pageResult) {
        pumpWizardMessages();
        if (ownWizard().pageResult) break;
        // Nothing to do between messages: wait for the next instead of polling.
        if (volumeCursor().installRunning) advanceInstallation();
        else WaitMessage();
    }
    DestroyWindow(page);
    return ownWizard().pageResult;
}

// INSTALL_BEFORE_FINISH without a progress page: the whole installation now,
// then the first finish page of the order.
void installBeforeFinish() {
    runInstallation(&SILENT_HOST);
    ownWizard().pageOrderPosition = firstPosition(PAGE_FINISH);
}

}  // namespace

void runWizard() {
    bool preview = packageState().previewPage != NO_PREVIEW_PAGE;
    for (;;) {
        int type = preview ? packageState().previewPage : pageAt(ownWizard().pageOrderPosition);
        // An empty page order shows nothing.
        if (type == lang::PAGE_ORDER_END && !preview) break;
        ownWizard().currentPageType = type;
        int result = hostPage(PAGE_HANDLERS[unsigned(type) < 11 ? type : PAGE_BLANK]);
        if (preview) return;
        if (result == PAGE_RESULT_EXIT) break;
        if (result == PAGE_RESULT_BACK) {
            if (ownWizard().pageOrderPosition > 0) --ownWizard().pageOrderPosition;
        } else if (result == PAGE_RESULT_NEXT) {
            int next = pageAt(++ownWizard().pageOrderPosition);
            if (next == lang::PAGE_ORDER_END) break;
            if (next == PAGE_FINISH && type != PAGE_PROGRESS && (wizardOptions() & INSTALL_BEFORE_FINISH) &&
                runOutcome().installResult == 0) {
                installBeforeFinish();
                // The buttons stay alive meanwhile: a confirmed Exit ends the
                // wizard, and so does a declined disk prompt.
                if (ownWizard().pageResult == PAGE_RESULT_EXIT || runOutcome().installAborted) break;
            }
        }
    }
    ownWizard().currentPageType = -1;
    // Left while installing (an Exit the page did not claim): stop the reader.
    if (volumeCursor().installRunning) closeVolume();
}

// Stops once a message has ended the page: the next one belongs to the next
// page (a second click on Next moves on once more).
void pumpWizardMessages() {
    MSG message;
    while (!ownWizard().pageResult && PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
        if (!GetMessageA(&message, nullptr, 0, 0)) {
            ownWizard().pageResult = PAGE_RESULT_EXIT;
            continue;
        }
        const HWND dialogs[] = {ownWizard().frameDialog, wizard.keyboardPage, wizard.buttonBar, wizard.headerPanel,
                                wizard.sidePanel};
        bool taken = false;
        for (HWND dialog : dialogs)
            if (dialog && IsDialogMessageA(dialog, &message)) {
                taken = true;
                break;
            }
        if (taken) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void setupPage(HWND page, uint32_t mask) {
    wizard.keyboardPage = page;
    clearLinks();
    unsigned type = unsigned(ownWizard().currentPageType);
    const char* title = getText(type, 0);
    const char* appTitle = getText(GROUP_MESSAGES, MSG_TITLE);
    SetWindowTextA(ownWizard().mainWindow, appTitle);
    bool inCaption = wizardOptions() & PAGE_TITLE_IN_CAPTION;
    if (title[0]) {
        if (fullScreen()) {
            SetWindowTextA(ownWizard().frameDialog, inCaption ? title : appTitle);
        } else if (inCaption) {
            char caption[1024];
            if (copyText(caption, sizeof caption, appTitle) && appendText(caption, sizeof caption, " - ") &&
                appendText(caption, sizeof caption, title))
                SetWindowTextA(ownWizard().mainWindow, caption);
        }
    }
    for (unsigned i = 2; i <= 5; ++i)
        if (HWND control = GetDlgItem(page, int(998 + i))) renderMarkup(control, getText(type, i));
    setButtonCaption(BUTTON_BACK, 0);
    setButtonCaption(BUTTON_NEXT, 1);
    setButtonCaption(BUTTON_EXIT, 2);
    if (packageState().previewPage != NO_PREVIEW_PAGE) mask |= EXIT_UNCONFIRMED;
    if (ownWizard().currentPageType == PAGE_WELCOME) mask &= ~uint32_t(BUTTON_BACK);
    enableButtons(mask);
}

void enableButtons(uint32_t mask) {
    wizard.buttonMask = mask;
    for (uint32_t bit = BUTTON_BACK; bit <= BUTTON_EXIT; bit <<= 1)
        EnableWindow(GetDlgItem(wizard.buttonBar, buttonId(bit)), (mask & bit) != 0);
}

void setButtonCaption(uint32_t button, unsigned index) {
    if (int id = buttonId(button)) SetDlgItemTextA(wizard.buttonBar, id, getText(GROUP_BUTTONS, index));
}

void focusButton(uint32_t button) {
    if (HWND control = GetDlgItem(wizard.buttonBar, buttonId(button))) SetFocus(control);
}

INT_PTR setDialogResult(HWND dialog, LRESULT result) {
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, result);
    return TRUE;
}

INT_PTR markHandled(HWND page) { return setDialogResult(page, 1); }

void pressButton(uint32_t button) {
    switch (button) {
    case BUTTON_BACK: ownWizard().pageResult = PAGE_RESULT_BACK; break;
    case BUTTON_NEXT: ownWizard().pageResult = PAGE_RESULT_NEXT; break;
    case BUTTON_EXIT: ownWizard().pageResult = PAGE_RESULT_EXIT; break;
    }
}

void jumpToPage(int pageType) {
    int k = firstPosition(pageType);
    if (k < 0) return;
    ownWizard().pageOrderPosition = k - 1;
    pressButton(BUTTON_NEXT);
}

bool exitPressed() { return ownWizard().pageResult == PAGE_RESULT_EXIT; }

void stopInstallation() {
    ownWizard().pageResult = PAGE_RESULT_EXIT;
    closeVolume();
    cancelInstallation();
}
