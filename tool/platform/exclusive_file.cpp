// Files made under names nobody else holds: temporary outputs and spill files.
#include "tool/platform/file_util.h"

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <filesystem>

#include "tool/platform/errors.h"

namespace fs = std::filesystem;

#ifndef O_BINARY
// Creates files exclusively under the first free name and builds an all-or-nothing output on that.
// AtomicOutput writes to a temporary file beside its target, closes it and renames it into place;
// until the rename succeeds, the destructor removes the temporary file.
#define O_BINARY 0
#endif

std::FILE* createExclusiveFile(const std::string& base, bool readBack, std::string& path) {
    // Whatever already lies at a name, a link to another file above all, is
    // left alone and the next name is taken.
    std::FILE* file = nullptr;
    for (int attempt = 0; attempt < 100 && !file; ++attempt) {
        path = base + (attempt ? "." + std::to_string(attempt) : "");
        int flags = (readBack ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_BINARY;
#ifdef _WIN32
        int fd = ::_wopen(systemPath(path).c_str(), flags, 0666);
#else
        int fd = ::open(path.c_str(), flags, 0666);
#endif
        if (fd < 0) {
            // Only a taken name is worth another try; other errors, such as a missing folder, end
            // the search.
            if (errno == EEXIST) continue;
            break;
        }
        file = fdopen(fd, readBack ? "w+b" : "wb");
        if (!file) {
            ::close(fd);
            // This call has just created the file, so removing it can't hit someone else's.
            removeFile(path);
            break;
        }
    }
    return file;
}

AtomicOutput::AtomicOutput(std::string path) : path_(std::move(path)) {
    file_ = createExclusiveFile(path_ + ".pavo-tmp", false, temp_);
    if (!file_) throw ToolError(EXIT_OUTPUT, path_ + ": cannot create the output file");
}

AtomicOutput::~AtomicOutput() {
    if (file_) std::fclose(file_);
    if (!committed_) removeFile(temp_);
}

void AtomicOutput::write(const uint8_t* data, size_t n) {
    if (n && std::fwrite(data, 1, n, file_) != n) throw ToolError(EXIT_OUTPUT, path_ + ": write failed (disk full?)");
}

void AtomicOutput::close() {
    std::FILE* f = file_;
    // Cleared before fclose, so the destructor can't close it again after a throw and a second
    // close() does nothing.
    file_ = nullptr;
    if (f && std::fclose(f) != 0) throw ToolError(EXIT_OUTPUT, path_ + ": write failed (disk full?)");
}

void AtomicOutput::commit() {
    // Closing flushes buffered data, so a full disk shows up before the old target is replaced.
    close();
    std::error_code ec;
    fs::rename(systemPath(temp_), systemPath(path_), ec);
    if (ec) {
        removeFile(temp_);
        throw ToolError(EXIT_OUTPUT, path_ + ": cannot rename the finished output into place: " + ec.message());
    }
    committed_ = true;
}
