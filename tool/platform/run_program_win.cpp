// Starting a program with an argument vector on Windows: each word quoted by
// the rules the C runtime's parser undoes, so every word arrives whole.
#include <windows.h>

#include <filesystem>

#include "tool/platform/run_program.h"

namespace {

std::wstring wide(const std::string& utf8) {
    return std::filesystem::u8path(utf8).wstring();
}

void appendQuoted(std::wstring& line, const std::wstring& word) {
    if (!line.empty()) line += L' ';
    if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += word;
        return;
    }
    line += L'"';
    size_t backslashes = 0;
    for (wchar_t c : word) {
        if (c == L'\\') { ++backslashes; continue; }
        if (c == L'"') line.append(backslashes * 2 + 1, L'\\');
        else line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

}  // namespace

int runProgram(const std::vector<std::string>& argv) {
    if (argv.empty()) return -1;
    std::wstring line;
    for (const std::string& a : argv) appendQuoted(line, wide(a));
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // Clearing the top bit keeps the result from being negative, so -1 still means the program did
    // not start: 0xC0000005 comes back as 0x40000005.
    return int(code & 0x7FFFFFFF);
}
