// The page sequence: the host every page procedure is shown in.
#pragma once
#include <windows.h>
#include <stdint.h>

#include "runtime/wizard/wizard_win.h"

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
