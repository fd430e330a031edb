// The one message pump.
#include "runtime/base/message_pump_win.h"

namespace {

void dispatchAll() { dispatchWaitingMessages(); }

void (*currentPump)() = dispatchAll;

}  // namespace

void dispatchWaitingMessages(HWND dialog) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(int(message.wParam));
            return;
        }
        if (dialog && IsDialogMessageA(dialog, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void pumpMessages() { currentPump(); }

void setMessagePump(void (*pump)()) { currentPump = pump ? pump : dispatchAll; }
