// The wizard's page protocol: the page types, the buttons and the control
// identifiers every page shares.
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
