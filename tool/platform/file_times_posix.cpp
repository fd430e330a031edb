// File times, paths and arguments, terminal detection and the tool's own
// folder on POSIX systems.
#include <sys/stat.h>

#include <filesystem>
#include <unistd.h>

#include "tool/platform/file_util.h"

// Answers the file and process questions of file_util.h with POSIX calls. Paths go to the system
// as the bytes they are, and failures come back as false or a null pointer, not as exceptions.
bool fileWriteTime(const std::string& path, uint64_t& filetime) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    // 100-nanosecond units, as Windows keeps them; the rest of the nanoseconds is dropped.
    filetime = unixToFiletime(int64_t(st.st_mtim.tv_sec)) + uint64_t(st.st_mtim.tv_nsec) / 100;
    return true;
}

bool fileStamp(const std::string& path, FileStamp& out) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    out.size = uint64_t(st.st_size);
    out.written = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    // The change time also moves when a file's write time is set back, so such a rewrite still
    // alters the stamp.
    out.changed = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    // Inode numbers are unique only within a device, so the device number is shifted into the
    // upper bits and mixed in.
    out.identity = uint64_t(st.st_ino) ^ uint64_t(st.st_dev) << 48;
    return true;
}

std::FILE* openFile(const std::string& utf8, const char* mode) { return std::fopen(utf8.c_str(), mode); }

bool removeFile(const std::string& utf8) { return std::remove(utf8.c_str()) == 0; }

std::vector<std::string> utf8Arguments(int argc, char** argv) { return std::vector<std::string>(argv + 1, argv + argc); }

bool stderrIsTerminal() { return isatty(STDERR_FILENO) != 0; }

std::string toolFolder(const char* argv0) {
    std::error_code ec;
    // Where this link can't be read, argv0 is made absolute against the current folder.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) self = std::filesystem::absolute(std::filesystem::u8path(argv0), ec);
    return self.parent_path().string();
}
