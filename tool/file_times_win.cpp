// File times, terminal detection and the tool's own folder on Windows.
#include <windows.h>
#include <io.h>

#include <filesystem>

#include "tool/file_util.h"

// Asks Windows for a file's last write time, for whether stderr is a console and for the folder of
// the running program; the functions share no state.
bool fileWriteTime(const std::string& path, uint64_t& filetime) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
    filetime = uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
    return true;
}

bool stderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

std::string toolFolder(const char* argv0) {
    wchar_t path[MAX_PATH * 4];
    DWORD n = GetModuleFileNameW(nullptr, path, DWORD(sizeof path / sizeof path[0]));
    std::error_code ec;
    // A result of 0 is a failure and one equal to the buffer size means the path was cut, so both
    // fall back to argv0 made absolute.
    std::filesystem::path self = n > 0 && n < sizeof path / sizeof path[0]
                                     ? std::filesystem::path(std::wstring(path, n))
                                     : std::filesystem::absolute(std::filesystem::u8path(argv0), ec);
    return self.parent_path().u8string();
}
