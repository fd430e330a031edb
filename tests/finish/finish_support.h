// Helpers of the finishing tests: packages with every item field, the
// registry and pending renames left tidy, shell links read back, and a runner
// that answers message boxes and the restart prompt.
#pragma once
#include <windows.h>
#include <objidl.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <functional>
#include <string>
#include <vector>

#include "format/records.h"
#include "format/writer/package_writer.h"
#include "tests/e2e/installer_run.h"

inline Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The cast matters because tolower accepts only unsigned char values or EOF, and a char above 0x7F
// may be negative.
inline std::string lowerCase(std::string s) {
    for (char& c : s) c = char(tolower(static_cast<unsigned char>(c)));
    return s;
}

// The folder is not created if missing (FALSE), and the buffer starts empty, so a failed lookup
// gives an empty string.
inline std::string specialFolder(int csidl) {
    char path[MAX_PATH] = "";
    SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE);
    return path;
}

// GetLongPathNameA returns 0 on failure, for example when the path does not exist, and the needed
// size when the buffer is too small. In both cases the path comes back as it was given.
inline std::string longPath(const std::string& path) {
    char out[MAX_PATH];
    DWORD n = GetLongPathNameA(path.c_str(), out, MAX_PATH);
    return n && n < MAX_PATH ? std::string(out) : path;
}

// ---- Registry ------------------------------------------------------------
const char RUN_ONCE[] = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
// Ends in a backslash so that a subkey name can be appended directly.
const char UNINSTALL[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const char SESSION_MANAGER[] = "System\\CurrentControlSet\\Control\\Session Manager";
const char TEST_KEY[] = "Software\\PavoFinishTest";

// Copies the raw bytes of the value, so a REG_SZ "abc" normally arrives as four characters with
// its terminating NUL; callers comparing text must allow for that. A value larger than the buffer
// counts as a failure. When the key cannot be opened, neither `data` nor `type` is written.
inline bool readValue(HKEY root, const std::string& key, const char* name, std::string* data, DWORD* type = nullptr) {
    HKEY opened;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    char buffer[8192];
    DWORD size = sizeof buffer, t = 0;
    bool ok = RegQueryValueExA(opened, name, nullptr, &t, reinterpret_cast<BYTE*>(buffer), &size) == ERROR_SUCCESS;
    RegCloseKey(opened);
    if (ok && data) data->assign(buffer, size);
    if (type) *type = t;
    return ok;
}

inline void setValue(HKEY root, const std::string& key, const char* name, const std::string& text) {
    HKEY opened;
    if (RegCreateKeyA(root, key.c_str(), &opened) != ERROR_SUCCESS) return;
    // The length includes the terminating NUL, as REG_SZ data requires.
    RegSetValueExA(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size() + 1));
    RegCloseKey(opened);
}

// Works depth first, because RegDeleteKeyA refuses a key that still has subkeys.
inline void deleteKeyTree(HKEY root, const std::string& key) {
    HKEY opened;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_ALL_ACCESS, &opened) != ERROR_SUCCESS) return;
    for (;;) {
        char child[256];
        DWORD n = sizeof child;
        // The index stays 0 because deleting a child moves the next one into its place; counting
        // up would skip every second child.
        if (RegEnumKeyExA(opened, 0, child, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        deleteKeyTree(opened, child);
    }
    RegCloseKey(opened);
    RegDeleteKeyA(root, key.c_str());
}

// The RunOnce values the installer wrote ("MirelLaunch" and three digits).
inline std::vector<std::pair<std::string, std::string>> runOnceValues() {
    std::vector<std::pair<std::string, std::string>> values;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, RUN_ONCE, 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
    for (DWORD i = 0;; ++i) {
        char name[256];
        BYTE data[2048];
        // Both sizes are reset on each pass because RegEnumValueA overwrites them with the lengths
        // it found. One byte of `data` is held back for the NUL added below, since registry
        // strings need not be terminated.
        DWORD n = sizeof name, size = sizeof data - 1, type = 0;
        if (RegEnumValueA(key, i, name, &n, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
        data[size] = 0;
        // A starts-with test: rfind from position 0 can match only at the very beginning.
        if (std::string(name).rfind("MirelLaunch", 0) == 0)
            values.push_back({name, std::string(reinterpret_cast<char*>(data))});
    }
    RegCloseKey(key);
    return values;
}

inline void clearRunOnce() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, RUN_ONCE, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    // runOnceValues returns a finished copy, so deleting here cannot disturb an enumeration in
    // progress.
    for (const auto& v : runOnceValues()) RegDeleteValueA(key, v.first.c_str());
    RegCloseKey(key);
}

// Pending renames whose source lies under folder, as "source|target" pairs;
// with remove they are taken out of the list.
inline std::vector<std::string> pendingRenamesUnder(const std::string& folder, bool remove) {
    std::string value;
    std::vector<std::string> found;
    if (!readValue(HKEY_LOCAL_MACHINE, SESSION_MANAGER, "PendingFileRenameOperations", &value)) return found;
    std::vector<std::string> parts;
    // Splits at each NUL and keeps empty parts, because an empty target is meaningful: it marks a
    // file to be deleted at restart. The data "a", NUL, NUL, "b", NUL, "c", NUL, NUL becomes the
    // parts a, (empty), b, c, (empty), which pair up as a with nothing and b with c.
    for (size_t at = 0; at < value.size();) {
        size_t end = value.find('\0', at);
        if (end == std::string::npos) end = value.size();
        parts.push_back(value.substr(at, end - at));
        at = end + 1;
    }
    std::string kept;
    std::string wanted = lowerCase(folder);
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        // An empty source is the end of the list, not a pair.
        if (parts[i].empty()) break;
        if (lowerCase(parts[i]).find(wanted) != std::string::npos) {
            found.push_back(parts[i] + "|" + parts[i + 1]);
        } else {
            kept += parts[i] + '\0' + parts[i + 1] + '\0';
        }
    }
    if (remove && !found.empty()) {
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, SESSION_MANAGER, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
            // With no pairs left the value itself is removed. Otherwise each string in `kept`
            // already has its own NUL, and the extra byte from c_str() supplies the one that
            // closes a REG_MULTI_SZ.
            if (kept.empty()) RegDeleteValueA(key, "PendingFileRenameOperations");
            else RegSetValueExA(key, "PendingFileRenameOperations", 0, REG_MULTI_SZ,
                                reinterpret_cast<const BYTE*>(kept.c_str()), DWORD(kept.size() + 1));
            RegCloseKey(key);
        }
    }
    return found;
}

// ---- Shell links -----------------------------------------------------------
struct LinkInfo {
    bool loaded = false;
    std::string target, arguments, workingFolder, iconFile;
    int iconIndex = -1;
    uint32_t showCommand = 0;   // read from the file itself: Load reports 1 whatever it holds
};

// The calling thread must have COM initialised; otherwise no link object is created and the result
// keeps its defaults, with `loaded` false.
inline LinkInfo readLink(const std::string& path) {
    LinkInfo info;
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return info;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        WCHAR wide[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
        if (SUCCEEDED(file->Load(wide, STGM_READ))) {
            info.loaded = true;
            char text[MAX_PATH * 2] = "";
            // SLGP_RAWPATH returns the path as stored, with environment variables unexpanded.
            link->GetPath(text, sizeof text, nullptr, SLGP_RAWPATH);
            info.target = text;
            // Cleared before each call so that a getter that writes nothing cannot pass on the
            // previous field's text.
            text[0] = 0;
            link->GetArguments(text, sizeof text);
            info.arguments = text;
            text[0] = 0;
            link->GetWorkingDirectory(text, sizeof text);
            info.workingFolder = text;
            text[0] = 0;
            link->GetIconLocation(text, sizeof text, &info.iconIndex);
            info.iconFile = text;
        }
        file->Release();
    }
    link->Release();
    Bytes raw = readFile(path);
    // Assembles a little-endian 32-bit value: bytes 07 00 00 00 give 7. The size check covers the
    // last index, 0x3F, and the top byte is made unsigned before the shift so it cannot run into
    // the sign bit.
    if (raw.size() >= 0x40) info.showCommand = raw[0x3C] | raw[0x3D] << 8 | raw[0x3E] << 16 | uint32_t(raw[0x3F]) << 24;
    return info;
}

// ---- Running ---------------------------------------------------------------
struct RunResult {
    int exitCode = 0;
    std::vector<std::string> boxes;
    // The restart prompt: caption, message, Restart and Exit captions; empty when not shown.
    std::vector<std::string> restartPrompt;
};

using BoxAnswer = std::function<int(const std::string& text)>;

inline int answerOkToAll(const std::string&) { return IDOK; }

// Drives a running installer to its end (60 s at most): message boxes are
// answered by `answer`, the restart prompt with Exit.
inline RunResult driveProcess(HANDLE process, DWORD pid, const BoxAnswer& answer = answerOkToAll) {
    RunResult result;
    // The unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 is
    // 0x200, or 512 ms.
    for (DWORD t0 = GetTickCount(); GetTickCount() - t0 < 60000;) {
        // Wakes for process exit, for messages to this thread, or after 20 ms to look for a new
        // dialog; only process exit leaves the loop.
        if (MsgWaitForMultipleObjects(1, &process, FALSE, 20, QS_ALLINPUT) == WAIT_OBJECT_0) break;
        for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&m);
        HWND box = findTop("#32770", nullptr, pid);
        if (!box) continue;
        // 0xFFFF is the control id of a message box's text, which tells such a box from the
        // restart prompt, recognised by its control 1000.
        if (HWND message = GetDlgItem(box, 0xFFFF)) {
            result.boxes.push_back(windowText(message));
            int id = answer(result.boxes.back());
            // If the box lacks the button the callback chose, OK is tried and then Cancel, so that
            // the run can go on.
            if (!click(box, id) && !click(box, IDOK)) click(box, IDCANCEL);
        } else if (HWND restart = GetDlgItem(box, 1000)) {
            result.restartPrompt = {windowText(box), windowText(restart), windowText(GetDlgItem(box, IDOK)),
                                    windowText(GetDlgItem(box, IDCANCEL))};
            click(box, IDCANCEL);
        } else {
            PostMessageA(box, WM_CLOSE, 0, 0);
        }
        // Waits for the dialog to go, so the next pass does not record and answer the same one
        // twice. HWND(1) is only a non-null "done" signal, never used as a window.
        waitFor([&]() -> HWND { return IsWindow(box) ? nullptr : HWND(1); }, 5000);
    }
    // The zero timeout merely tests the handle, separating a process that ended from a loop that
    // ran out of time.
    if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) {
        TerminateProcess(process, 99);
        ADD_FAILURE() << "installer did not end";
    }
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    result.exitCode = int(code);
    return result;
}

// Starts a command line (the program's path first) and drives it to its end.
inline RunResult runCommand(const std::string& commandLine, const char* workingDir,
                            const BoxAnswer& answer = answerOkToAll) {
    // CreateProcessA takes a non-const command line, so it gets a private copy. As no application
    // name is passed, the program is parsed from this line, and a path with spaces needs quotes.
    std::string line = commandLine;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, workingDir, &si, &pi)) {
        ADD_FAILURE() << "cannot start " << commandLine << ": " << GetLastError();
        // The exit code here is the default 0, so only the recorded test failure shows that
        // nothing ran.
        return RunResult();
    }
    RunResult result = driveProcess(pi.hProcess, pi.dwProcessId, answer);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return result;
}

// A running process with this file name, waited for up to `ms`.
inline DWORD findProcess(const char* exeName, DWORD ms) {
    // Takes a fresh snapshot on each pass, since a snapshot never shows processes started later.
    // With `ms` 0 the loop body does not run and the result is 0.
    for (DWORD t0 = GetTickCount(); GetTickCount() - t0 < ms; Sleep(20)) {
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        PROCESSENTRY32 entry;
        // Process32First fails unless dwSize is set beforehand.
        entry.dwSize = sizeof entry;
        DWORD pid = 0;
        for (BOOL ok = Process32First(snapshot, &entry); ok && !pid; ok = Process32Next(snapshot, &entry))
            if (lstrcmpiA(entry.szExeFile, exeName) == 0) pid = entry.th32ProcessID;
        CloseHandle(snapshot);
        if (pid) return pid;
    }
    return 0;
}

// Lines a recorder appended, waiting until there are at least `count` (and a
// little longer, so that extra lines show too).
inline std::vector<std::string> recordedLines(const std::string& path, size_t count, DWORD ms = 8000) {
    auto lines = [&]() {
        std::vector<std::string> out;
        Bytes raw = readFile(path);
        std::string text(raw.begin(), raw.end());
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            // Text after the last newline may still be in the middle of being written, so it is
            // left out: "a\nb\nc" yields a and b.
            if (end == std::string::npos) break;
            out.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return out;
    };
    // Running out of time is not an error here; the caller gets whatever lines exist and must
    // check the count.
    for (DWORD t0 = GetTickCount(); GetTickCount() - t0 < ms && lines().size() < count; Sleep(20)) {}
    Sleep(400);
    return lines();
}
