// The one message pump.
#include "runtime/base/message_pump_win.h"

namespace {

// Null means the plain dispatch; zero-initialised, it costs the runtime no data section.
void (*currentPump)();
// GetTickCount of the last pumpMessagesWhenDue that pumped; 0 lets the first one pump.
DWORD lastPump;

}  // namespace

namespace {

// The loop of both pumps; filter takes the messages of a dialog (the keyboard
// handling of a modeless one), or is null.
void dispatchLoop(BOOL(WINAPI* filter)(HWND, LPMSG), HWND dialog) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(int(message.wParam));
            return;
        }
        if (filter && dialog && filter(dialog, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

}  // namespace

void dispatchWaitingMessages() { dispatchLoop(nullptr, nullptr); }

void dispatchDialogMessages(HWND dialog) { dispatchLoop(IsDialogMessageA, dialog); }

// Not folded into its callers: one copy of the loop serves them all.
__attribute__((noinline)) void pumpMessages() {
    if (currentPump) currentPump();
    else dispatchWaitingMessages();
}

void setMessagePump(void (*pump)()) { currentPump = pump; }

void pumpMessagesWhenDue() {
    DWORD now = GetTickCount();
    if (now - lastPump < PUMP_INTERVAL_MS) return;
    lastPump = now;
    pumpMessages();
}
