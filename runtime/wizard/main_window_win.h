// The installer's main window, created before the wizard runs in it.
#pragma once

// Also how a second start finds the running installer.
constexpr const char MAIN_WINDOW_CLASS[] = "PavoClass";

// Registers the main window's class; false when that fails.
bool registerMainClass();
// The main window and the wizard frame in or over it, shown; false (nothing
// left behind) when either cannot be created.
bool createMainWindow();
// Destroys the main window and answers its last messages.
void closeMainWindow();
