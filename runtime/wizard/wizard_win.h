// The wizard's page protocol: what the host offers every page procedure, and
// the frame's helpers for controls and colours.
#pragma once
#include <windows.h>
#include <stdint.h>

#include "format/records.h"
#include "runtime/wizard/appearance.h"

enum PageType {
    PAGE_WELCOME = 0,
    PAGE_INFORMATION = 1,
    PAGE_LICENCE = 2,
    PAGE_DIRECTORY = 3,
    PAGE_CONFIRMATION = 4,
    PAGE_PROGRESS = 5,
    PAGE_FINISH = 6,
    PAGE_BLANK = 10,
};

// ButtonMask bits.
enum ButtonBit : uint32_t { BUTTON_BACK = 0x1, BUTTON_NEXT = 0x2, BUTTON_EXIT = 0x4, EXIT_UNCONFIRMED = 0x100 };

constexpr int ID_BACK = 1045;
constexpr int ID_BODY_TEXT = 1000;    // 1000 to 1003: texts 2 to 5 of the page's group
constexpr int ID_PAGE_TITLE = 1046;
constexpr int ID_PAGE_SUBTITLE = 1047;

// ---- The host ----------------------------------------------------------------
// Shows the page order until it ends or a page exits; preview shows one page.
void runWizard();
// Dispatches every waiting message through the wizard's dialogs; never waits.
// The host of an installation the wizard runs passes it as its pump.
void pumpWizardMessages();
// What every page calls on WM_INITDIALOG after defaultPageProc: captions,
// body texts 2 to 5, button captions and the mask (never Back on the welcome
// page; Exit unconfirmed in preview).
void setupPage(HWND page, uint32_t mask);
void enableButtons(uint32_t mask);
// The caption of one button (BUTTON_BACK, BUTTON_NEXT or BUTTON_EXIT) from
// text (8, index).
void setButtonCaption(uint32_t button, unsigned index);
// The focus on one button of the button bar.
void focusButton(uint32_t button);
// A dialog procedure's answer: the message result, and TRUE.
INT_PTR setDialogResult(HWND dialog, LRESULT result);
// Claims a button press forwarded to the page: returns TRUE with result 1.
INT_PTR markHandled(HWND page);
// Ends the page as the button would (no question for Exit).
void pressButton(uint32_t button);
// Moves to the first page of this type in the order (Next lands on it).
void jumpToPage(int pageType);
// A confirmed cancel of the running installation: the page ends with Exit,
// the reader is closed, the run counts as cancelled (code 15 unless it had
// already failed or completed).
void stopInstallation();
// The page has ended with Exit: the installation hosts' answer to a cancel.
bool exitPressed();
// The command line's answer to launching at the end, which the finish page's
// box shows and the user may change.
void offerLaunchAtEnd(bool launch);

// ---- Frame, panels and controls ----------------------------------------------
// The fallback of every page procedure; builds, colours and places the page
// on WM_INITDIALOG.
INT_PTR CALLBACK defaultPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// Creates count controls from descriptors (32 bytes each) with the colours
// (COLOUR_UNSET allowed) their rich text takes.
void buildControls(HWND parent, unsigned count, const uint8_t* first, uint32_t background, uint32_t box);
// The layout the current page is shown with (an empty one when the package has
// none for its type); never null while a page is hosted.
const uint8_t* currentLayout();
