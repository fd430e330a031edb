// The spill file: the data area of a build too large to hold, on disk beside the output.
#include "tool/compress/compress.h"

#include <cstdio>
#include <string>

#include "tool/platform/errors.h"
#include "tool/platform/file_util.h"

namespace {

int seekFile(std::FILE* f, uint64_t offset) {
#ifdef _WIN32
    return _fseeki64(f, int64_t(offset), SEEK_SET);
#else
    return fseeko(f, off_t(offset), SEEK_SET);
#endif
}

}  // namespace

SpillFile::SpillFile(const std::string& near) {
    file_ = createExclusiveFile(near + ".pavo-data", true, path_);
    if (!file_) throw ToolError(EXIT_OUTPUT, near + ".pavo-data: cannot create a temporary file");
}

SpillFile::~SpillFile() {
    if (file_) std::fclose(file_);
    removeFile(path_);
}

void SpillFile::write(const uint8_t* data, size_t n) {
    if (reading_) {
        // Back from reading (or a truncation): writing goes on at the end.
        std::fflush(file_);
        if (seekFile(file_, size_) != 0) throw ToolError(EXIT_OUTPUT, path_ + ": seek failed");
        reading_ = false;
    }
    if (n && std::fwrite(data, 1, n, file_) != n) throw ToolError(EXIT_OUTPUT, path_ + ": write failed (disk full?)");
    size_ += n;
}

void SpillFile::truncate(uint64_t size) {
    // Bytes past the new size stay in the file and are never read.
    size_ = size;
    reading_ = true;
}

void SpillFile::read(uint64_t offset, uint8_t* out, size_t n) {
    if (!reading_) std::fflush(file_);
    reading_ = true;
    if (offset + n > size_ || seekFile(file_, offset) != 0 || std::fread(out, 1, n, file_) != n)
        throw ToolError(EXIT_OUTPUT, path_ + ": cannot read back the compressed data");
}
