// wizard_example_walk SETUP OUTDIR [ARGUMENTS]: starts the example's
// installer, walks its wizard from welcome to finish and writes a PNG of
// the installer's window at every page it passed (OUTDIR\NN-page.png).
// Exits with the installer's exit code, or 1 when the walk broke off. Used by
// scripts/run-example.sh.
#include <windows.h>
#include <cstdio>
#include <string>

#include "tests/e2e/wizard/bitmap_file.h"
#include "tests/e2e/wizard/example_walk.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: wizard_example_walk SETUP OUTDIR [ARGUMENTS]\n");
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
    example_walk::Walk walk;
    walk.pid = pi.dwProcessId;
    int shots = 0;
    walk.onPage = [&](int page) {
        // The progress page is over in a moment: the last capture that it
        // outlived, so that it shows as much of the installation as there was.
        Screenshot shot;
        if (page != example_walk::PROGRESS) shot = stillScreenshot();
        for (int i = 0; page == example_walk::PROGRESS && i < 50; ++i) {
            Screenshot next = takeScreenshot();
            if (example_walk::currentPage(pi.dwProcessId) != example_walk::PROGRESS) break;
            shot = std::move(next);
            Sleep(20);
        }
        HWND main = findTop("PavoClass", nullptr, pi.dwProcessId);
        RECT r = {};
        if (!main || !shot.width || !GetWindowRect(main, &r)) return;
        if (r.left < 0) r.left = 0;
        if (r.top < 0) r.top = 0;
        if (r.right > shot.width) r.right = shot.width;
        if (r.bottom > shot.height) r.bottom = shot.height;
        char path[MAX_PATH];
        std::snprintf(path, sizeof path, "%s\\%02d-%s.png", argv[2], ++shots, example_walk::PAGE_NAMES[page]);
        if (r.right > r.left && r.bottom > r.top && writePng(path, shot, r)) std::printf("%s\n", path);
    };
    bool walked = walk.run();
    if (!walked) std::fprintf(stderr, "the walk broke off: %s\n", walk.failure.c_str());
    if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) {
        std::fprintf(stderr, "the installer did not end\n");
        TerminateProcess(pi.hProcess, 1);
        walked = false;
    }
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return walked ? int(code) : 1;
}
