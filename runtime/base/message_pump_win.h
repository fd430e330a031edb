// The one message pump of the runtime and the uninstaller: long work lets the
// interface run between its steps.
#pragma once
#include <windows.h>

// Dispatches every message already waiting. A quit message is put back for the
// loop that owns it, and ends the pump.
void dispatchWaitingMessages();
// The same, with the messages of a modeless dialog through its keyboard handling.
void dispatchDialogMessages(HWND dialog);

// What long work calls every few kilobytes (the package reader) or between
// steps: the installation's host chooses it, dispatchWaitingMessages by default.
void pumpMessages();
void setMessagePump(void (*pump)());
