// wizard_screenshot SETUP OUT.png [ARGUMENTS]: starts an installer, waits
// until its wizard stands still on the screen, writes the main window's
// rectangle as a PNG file and ends the installer. Used by
// scripts/wizard-screenshots.sh.
#include <windows.h>
#include <cstdio>
#include <string>
#include <vector>
#include "tests/support/win/screen.h"
#include "tests/support/win/ui_driver.h"
#include "tests/e2e/wizard/bitmap_file.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: wizard_screenshot SETUP OUT.png [ARGUMENTS]\n");
        return 2;
    }
    std::string line = "\"" + std::string(argv[1]) + "\" " + (argc > 3 ? argv[3] : "");
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(argv[1], &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        std::fprintf(stderr, "cannot start %s\n", argv[1]);
        return 1;
    }
    HWND main = waitFor([&] { return findTop("PavoClass", nullptr, pi.dwProcessId); }, 20000);
    Screenshot shot = main && waitForPaint(main, 20000) ? stillScreenshot() : Screenshot();
    bool still = shot.width > 0;
    RECT r = {};
    if (main) GetWindowRect(main, &r);
    r.left = r.left < 0 ? 0 : r.left;
    r.top = r.top < 0 ? 0 : r.top;
    r.right = r.right > shot.width ? shot.width : r.right;
    r.bottom = r.bottom > shot.height ? shot.height : r.bottom;
    bool written = still && r.right > r.left && r.bottom > r.top && writePng(argv[2], shot, r);
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 5000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    if (!written) std::fprintf(stderr, "no still wizard to capture from %s\n", argv[1]);
    return written ? 0 : 1;
}
