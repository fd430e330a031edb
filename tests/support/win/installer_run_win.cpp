// The installer's dialogs as the end-to-end tests answer them.
#include "tests/support/win/installer_run.h"

#include "tests/support/portable/package_builder.h"
#include "tests/support/win/ui_driver.h"

namespace {

// Answers an installer's windows one at a time: driveProcess polls and passes the open dialogs to
// the step in driveInstaller, which returns the window it answered or nullptr to be asked again
// later. A dialog's kind is told by which of these control ids it contains. Texts are read before
// the click, because the click closes the window that holds them.
const int MESSAGE_TEXT_ID = 0xFFFF;   // a message box's text
const int RESTART_TEXT_ID = 1000;     // the restart prompt's message

}  // namespace

Outcome driveInstaller(HANDLE process, DWORD pid, const Responder& respond) {
    Outcome outcome;
    driveProcess(process, pid, [&](const std::vector<HWND>& dialogs) -> HWND {
        if (dialogs.empty()) {
            // A wizard product's finish page: left with Exit.
            HWND main = findTop("PavoClass", nullptr, pid);
            std::string finish = std::string(" - ") + FINISH_PAGE_TITLE, caption = main ? serverText(main) : "";
            // The length test comes first so that the subtraction cannot wrap. "Test - Finish" has
            // 13 characters and is compared from index 4 with the 9 of " - Finish".
            if (caption.size() <= finish.size() || caption.compare(caption.size() - finish.size(), finish.size(), finish))
                return nullptr;
            return click(main, IDCANCEL) ? main : nullptr;
        }
        HWND box = dialogs.front();
        if (HWND message = GetDlgItem(box, MESSAGE_TEXT_ID)) {
            outcome.boxes.push_back(windowText(message));
            int id = respond(outcome.boxes.back());
            if (!click(box, id) && !click(box, IDOK)) click(box, IDCANCEL);
        } else if (HWND restart = GetDlgItem(box, RESTART_TEXT_ID)) {
            outcome.restartPrompt = {windowText(box), windowText(restart), windowText(GetDlgItem(box, IDOK)),
                                     windowText(GetDlgItem(box, IDCANCEL))};
            click(box, IDCANCEL);
        } else {
            closeWindow(box);
        }
        return box;
    });
    // Also ends an installer that is still running when driveProcess gives up.
    outcome.exitCode = endProcess(process, "installer");
    return outcome;
}

Outcome runInstaller(const std::string& commandLine, const char* workingDir, const Responder& respond) {
    PROCESS_INFORMATION pi;
    // startProcess has already recorded the failure, so the empty outcome, with exit code 0, is no
    // sign of success.
    if (!startProcess(commandLine, workingDir, &pi)) return Outcome();
    Outcome outcome = driveInstaller(pi.hProcess, pi.dwProcessId, respond);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return outcome;
}
