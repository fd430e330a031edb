// The window style bits the default theme writes into ControlDescriptors. The
// tool builds on any system, so they are spelled out here instead of taken
// from windows.h.
#pragma once
#include <stdint.h>

namespace ws {
constexpr uint32_t CHILD = 0x40000000, VISIBLE = 0x10000000, TABSTOP = 0x00010000, GROUP = 0x00020000;
constexpr uint32_t BORDER = 0x00800000, VSCROLL = 0x00200000, DISABLED = 0x08000000;
constexpr uint32_t EX_CLIENTEDGE = 0x00000200, EX_STATICEDGE = 0x00020000, EX_TRANSPARENT = 0x00000020;
constexpr uint32_t ES_MULTILINE = 0x0004, ES_AUTOHSCROLL = 0x0080, ES_READONLY = 0x0800;
constexpr uint32_t BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1, BS_AUTOCHECKBOX = 0x3, BS_GROUPBOX = 0x7;
constexpr uint32_t BS_AUTORADIOBUTTON = 0x9, BS_MULTILINE = 0x2000;
constexpr uint32_t SS_LEFT = 0x0, SS_RIGHT = 0x2, SS_NOPREFIX = 0x80;
constexpr uint32_t PBS_SMOOTH = 0x1;
}  // namespace ws
