// File helpers of the tool: whole-file reads, an output written under a
// temporary name and renamed into place, and file times.
#pragma once
#include <stdint.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "format/bytes.h"

// Every path in pavo is UTF-8. This is the one way to the system's form: the
// bytes on POSIX, UTF-16 on Windows, never the ANSI code page (which cannot
// hold most scripts' characters). A std::filesystem::path is never made from
// a std::string directly: on Windows its constructor reads the ANSI code page.
inline std::filesystem::path systemPath(const std::string& utf8) { return std::filesystem::u8path(utf8); }
// fopen and remove of a UTF-8 path (_wfopen and _wremove on Windows).
std::FILE* openFile(const std::string& utf8, const char* mode);
bool removeFile(const std::string& utf8);
// The program's arguments as UTF-8, the program's name dropped: on Windows
// from the wide command line, since argv holds them in the ANSI code page.
std::vector<std::string> utf8Arguments(int argc, char** argv);

bool readWholeFile(const std::string& path, Bytes& out);

// What tells one state of a file from another: its size, its write and
// change times (nanoseconds since 1970; Windows has no change time and
// repeats the write time) and which file it is.
struct FileStamp {
    uint64_t size = 0;
    int64_t written = 0, changed = 0;
    uint64_t identity = 0;
    bool operator==(const FileStamp& o) const {
        return size == o.size && written == o.written && changed == o.changed && identity == o.identity;
    }
    bool operator!=(const FileStamp& o) const { return !(*this == o); }
};
bool fileStamp(const std::string& path, FileStamp& out);

// Whether a file was written or changed within the last two seconds: it may
// change again within one tick of a coarse file-system clock without its
// times showing it, so what is read of it must be read twice.
bool recentlyWritten(const FileStamp& s);

enum StableRead { READ_OK = 0, READ_FAILED, READ_CHANGED };
// Reads a whole file that nobody changes meanwhile: its stamp must be the same
// before and after (and equal `expected` when given, the state the build
// first saw). A file written within the last seconds is read twice and must
// read the same, since a change within one tick of a coarse file-system clock
// leaves its times as they were.
int readStableFile(const std::string& path, Bytes& out, const FileStamp* expected = nullptr);
// The message for a file that changed while pavo read it.
std::string changedWhileReading(const std::string& path);
// readStableFile, or ToolError(EXIT_INPUT) naming `place` and the file.
Bytes readInputFile(const std::string& path, const std::string& place, const FileStamp* expected = nullptr);
bool readFileRange(const std::string& path, uint64_t offset, size_t length, uint8_t* out);
bool fileSize(const std::string& path, uint64_t& size);

// Creates `base`, or `base.1` ... `base.99` when a name is taken, exclusively:
// never a file that is already there. Opened for writing, and for reading
// back when `readBack`; nullptr when no name could be had. `path` is the name
// tried last.
std::FILE* createExclusiveFile(const std::string& base, bool readBack, std::string& path);

// Writes to "<path>.pavo-tmp" (or ".pavo-tmp.1" ... when that name is taken)
// beside the target, created exclusively; commit() renames it over the target,
// and a destructor without commit() removes it, so a failed build leaves
// nothing behind.
class AtomicOutput {
public:
    explicit AtomicOutput(std::string path);
    ~AtomicOutput();
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;
    void write(const uint8_t* data, size_t n);     // throws ToolError
    void write(const Bytes& b) { write(b.data(), b.size()); }
    // Closes the temporary file, which may then be rewritten under its name
    // (tempPath) before commit().
    void close();                                  // throws ToolError
    void commit();                                 // throws ToolError
    const std::string& path() const { return path_; }
    const std::string& tempPath() const { return temp_; }

private:
    std::string path_, temp_;
    std::FILE* file_ = nullptr;
    bool committed_ = false;
};

// Last-write time of a file as a Windows FILETIME (100 ns since 1601).
bool fileWriteTime(const std::string& path, uint64_t& filetime);
// Unix seconds to FILETIME.
inline uint64_t unixToFiletime(int64_t seconds) { return uint64_t(seconds + 11644473600ll) * 10000000ull; }
bool stderrIsTerminal();
// The folder of the running pavo executable (argv0 when the system cannot say).
std::string toolFolder(const char* argv0);
