// The one message pump of the runtime and the uninstaller: long work lets the
// interface run between its steps.
#pragma once
#include <windows.h>

// Dispatches every message already waiting. A quit message is put back for the
// loop that owns it, and ends the pump.
void dispatchWaitingMessages();
// The same, with the messages of a modeless dialog through its keyboard handling.
void dispatchDialogMessages(HWND dialog);

// What long work calls between its steps: the installation's host chooses
// it, dispatchWaitingMessages by default.
void pumpMessages();
void setMessagePump(void (*pump)());
// pumpMessages when PUMP_INTERVAL_MS have passed since it last ran here (the
// first call always pumps). Long work calls it as often as it likes: the
// interface gets its turn by the clock, whatever the work's speed, and a
// fast decode does not pay a message-queue query for every few kilobytes.
constexpr DWORD PUMP_INTERVAL_MS = 15;
void pumpMessagesWhenDue();
