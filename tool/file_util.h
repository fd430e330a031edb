// File helpers of the tool: whole-file reads, an output written under a
// temporary name and renamed into place, and file times.
#pragma once
#include <stdint.h>

#include <cstdio>
#include <string>

#include "format/writer/package_writer.h"

bool readWholeFile(const std::string& path, Bytes& out);
bool readFileRange(const std::string& path, uint64_t offset, size_t length, uint8_t* out);
bool fileSize(const std::string& path, uint64_t& size);

// Writes to "<path>.pavo-tmp" beside the target; commit() renames it over the
// target, and a destructor without commit() removes it, so a failed build
// leaves nothing behind.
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
