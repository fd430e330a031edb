// Package texts into controls with their markup, the link targets of the
// rich-text controls, and the notifications every wizard dialog shares.
#pragma once
#include <windows.h>
#include <stddef.h>

constexpr COLORREF MARKUP_NO_COLOUR = 0xFFFFFFFF;
constexpr size_t LINK_TEXT_CAPACITY = 500;

// What the renderer takes from the layers above text/: the start-up installs
// the package's path expansion and the engine's document opener, the wizard
// the panel text colour. Null: none.
struct MarkupHooks {
    // The text colour of a rich-text control whose parent is this window, or
    // MARKUP_NO_COLOUR.
    COLORREF (*panelTextColour)(HWND parent);
    // As expandPathVariables: writes at most size - 1 characters, returns the full length.
    size_t (*expandPath)(char* destination, const char* source, size_t size);
    // As openDocument: path and its type (".txt").
    INT_PTR (*openDocument)(const char* path, const char* type);
};
extern MarkupHooks markupHooks;

// Sets the plain text of control (none: nothing); a rich-text control also
// gets the formatting, the panel text colour and its link list.
// text is never null (a missing package text reads as empty).
void renderMarkup(HWND control, const char* text);

// Stores control's link list (taken over; freed by the table), replacing an
// earlier one of the same control.
void setLinks(HWND control, char* links);
// The target of control's link whose run starts at position, or null.
const char* findLink(HWND control, LONG position);
// Frees every link list; at each page's set-up and at shutdown.
void clearLinks();

// The fallback of every wizard dialog procedure: opens clicked links and
// cancels selections in static rich text. Always 0.
LRESULT commonNotify(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
