// Helpers of the end-to-end tests: files in and out, and running a real
// installer to its end while a responder answers its message boxes.
#pragma once
#include <windows.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "format/writer/package_writer.h"
#include "tests/e2e/ui_driver.h"

inline Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const Bytes& bytes) {
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline bool fileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

inline void removeTree(const std::string& path) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..") continue;
            std::string child = path + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                removeTree(child);
            } else {
                SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(child.c_str());
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(path.c_str());
}

// The runtime executable the build made (RUNTIME_EXE is its host path).
inline const Bytes& runtimeImage() {
    static Bytes image = readFile(hostToWine(RUNTIME_EXE));
    return image;
}

struct Outcome {
    int exitCode = 0;
    std::vector<std::string> boxes;   // texts of the message boxes, in order
};

// Given a message box and its text, returns the id of the button to click.
using Responder = std::function<int(HWND box, const std::string& text)>;

inline int answerOk(HWND, const std::string&) { return IDOK; }

// Starts the installer and runs it to its end (60 s at most). Every message
// box is recorded and answered by `respond`; other dialogs are closed.
inline Outcome runInstaller(const std::string& exe, const std::string& arguments = "",
                            const Responder& respond = answerOk, const char* workingDir = nullptr) {
    Outcome outcome;
    std::string line = "\"" + exe + "\" " + arguments;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, workingDir, &si, &pi)) {
        ADD_FAILURE() << "cannot start " << exe << ": " << GetLastError();
        return outcome;
    }
    for (DWORD t0 = GetTickCount(); GetTickCount() - t0 < 60000;) {
        // Keeps this thread's own windows answering: the installer may send
        // them messages (the second-instance probe brings them forward).
        if (MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 20, QS_ALLINPUT) == WAIT_OBJECT_0) break;
        for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&m);
        if (HWND box = findTop("#32770", nullptr, pi.dwProcessId)) {
            if (HWND message = GetDlgItem(box, 0xFFFF)) {
                outcome.boxes.push_back(windowText(message));
                int id = respond(box, outcome.boxes.back());
                if (!click(box, id) && !click(box, IDOK)) click(box, IDCANCEL);
            } else {
                PostMessageA(box, WM_CLOSE, 0, 0);
            }
            waitFor([&]() -> HWND { return IsWindow(box) ? nullptr : HWND(1); }, 5000);
        }
    }
    outcome.exitCode = endProcess(pi, "installer");
    return outcome;
}
