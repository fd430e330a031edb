// The one instance of the installer state, and the default message pump.
#include "runtime/startup/installer_state.h"

InstallerState state;

// Lets the interface run during long reads. The wizard's modal loop handles
// WM_QUIT itself; here a quit message is put back for the loop that owns it.
void pumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(int(message.wParam));
            return;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}
