// Temporary: plain texts until the markup renderer lands (tags stripped, no links).
#include "runtime/text/markup.h"
#include "runtime/text/message_format.h"

void renderMarkup(HWND control, const char* text) {
    if (!control) return;
    char plain[2048];
    stripMarkupTags(plain, sizeof plain, text);
    SetWindowTextA(control, plain);
}

LRESULT commonNotify(HWND, UINT, WPARAM, LPARAM) { return 0; }

void clearLinks() {}
