/* Keeps the Wine desktop alive for the whole test session, so that each GUI
   test does not start (and wait for) a new explorer.exe. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR line, int show) {
    HANDLE stop = CreateEventA(NULL, TRUE, FALSE, "pavo_test_keeper_stop");
    HWND w = CreateWindowA("STATIC", "keeper", WS_POPUP, 0, 0, 1, 1, NULL, NULL, NULL, NULL);
    MSG m;
    (void)instance; (void)previous; (void)line; (void)show;
    while (MsgWaitForMultipleObjects(1, &stop, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0)
        while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    DestroyWindow(w);
    return 0;
}
