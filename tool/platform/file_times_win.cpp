// File times, UTF-8 paths and arguments, terminal detection and the tool's
// own folder on Windows.
#include <windows.h>
#include <shellapi.h>
#include <io.h>

#include <cstring>

#include <filesystem>

#include "tool/platform/file_util.h"

// Answers the same questions through the wide Windows calls. Paths are converted by systemPath on
// the way in and turned back into UTF-8 on the way out, and failures come back as false or a null
// pointer.
bool fileWriteTime(const std::string& path, uint64_t& filetime) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(systemPath(path).c_str(), GetFileExInfoStandard, &data)) return false;
    filetime = uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
    return true;
}

bool fileStamp(const std::string& path, FileStamp& out) {
    // No access rights are asked for, since only metadata is read, and full sharing avoids clashes
    // with programs that have the file open. The backup flag lets folders be opened too.
    HANDLE file = CreateFileW(systemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    bool ok = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    if (!ok) return false;
    out.size = uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    uint64_t t = uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32 | info.ftLastWriteTime.dwLowDateTime;
    // Moves the epoch from 1601 to 1970 and turns 100 ns units into nanoseconds:
    // 116444736010000000 leaves 10000000 units, which is 1000000000 ns or one second.
    out.written = out.changed = (int64_t(t) - 116444736000000000ll) * 100;
    out.identity = uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    // File indexes are unique only within a volume, so its serial number is mixed in.
    out.identity ^= uint64_t(info.dwVolumeSerialNumber) << 40;
    return true;
}

std::FILE* openFile(const std::string& utf8, const char* mode) {
    std::wstring wideMode(mode, mode + strlen(mode));
    return _wfopen(systemPath(utf8).c_str(), wideMode.c_str());
}

bool removeFile(const std::string& utf8) { return _wremove(systemPath(utf8).c_str()) == 0; }

std::vector<std::string> utf8Arguments(int argc, char** argv) {
    std::vector<std::string> out;
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!words) {
        // Without the wide words, argv is passed on unconverted.
        for (int i = 1; i < argc; ++i) out.push_back(argv[i]);
        return out;
    }
    for (int i = 1; i < count; ++i) out.push_back(std::filesystem::path(words[i]).u8string());
    // The array and its strings are one block that the caller must free, here after the words are
    // copied.
    LocalFree(words);
    return out;
}

bool stderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

std::string toolFolder(const char* argv0) {
    wchar_t path[MAX_PATH * 4];
    DWORD n = GetModuleFileNameW(nullptr, path, DWORD(sizeof path / sizeof path[0]));
    std::error_code ec;
    // 0 means failure and a full buffer means the path was cut off; both fall back to argv0.
    std::filesystem::path self = n > 0 && n < sizeof path / sizeof path[0]
                                     ? std::filesystem::path(std::wstring(path, n))
                                     : std::filesystem::absolute(std::filesystem::u8path(argv0), ec);
    return self.parent_path().u8string();
}
