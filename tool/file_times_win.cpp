// File times and terminal detection on Windows.
#include <windows.h>
#include <io.h>

#include "tool/file_util.h"

bool fileWriteTime(const std::string& path, uint64_t& filetime) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
    filetime = uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
    return true;
}

bool stderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }
