// The wizard's own windows, brushes and positions, shared by its files
// (the instance is the frame's), and the appearance block's fields.
#pragma once
#include <windows.h>
#include <stdint.h>

#include "format/byte_order.h"
#include "runtime/state/installer_state_win.h"
#include "runtime/wizard/appearance.h"

struct WizardState {
    HWND headerPanel, sidePanel, buttonBar, pageDialog, keyboardPage;
    HWND lastFocus;   // the focus inside the windowed frame when the window was deactivated
    HBRUSH headerBrush, sideBrush, barBrush, pageBrush, boxBrush;
    POINT screenCentre;
    uint32_t buttonMask;
};
extern WizardState wizard;

inline uint32_t lookU32(size_t field) { return getU32(packageState().appearanceBlockData + field); }
inline bool fullScreen() { return lookU32(appearance::FLAGS) & appearance::FLAG_FULL_SCREEN; }
