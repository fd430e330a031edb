// Portable file helpers.
#include "tool/file_util.h"

#include <filesystem>
#include <fstream>

#include "tool/errors.h"

namespace fs = std::filesystem;

// Reads files whole or in part, reporting failure as false, and writes output so that the target
// name appears only when the content is complete. AtomicOutput throws instead: write() fills the
// temporary file, close() ends writing, and commit() closes and renames. write() must not follow
// close().
bool readWholeFile(const std::string& path, Bytes& out) {
    std::ifstream in(fs::u8path(path), std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0) return false;
    in.seekg(0);
    out.resize(size_t(size));
    if (size > 0) in.read(reinterpret_cast<char*>(out.data()), size);
    // A read that comes up short sets the stream's fail bit, so a file that shrank meanwhile gives
    // false.
    return bool(in);
}

bool readFileRange(const std::string& path, uint64_t offset, size_t length, uint8_t* out) {
    std::ifstream in(fs::u8path(path), std::ios::binary);
    if (!in) return false;
    in.seekg(std::streamoff(offset));
    if (length) in.read(reinterpret_cast<char*>(out), std::streamsize(length));
    return bool(in);
}

bool fileSize(const std::string& path, uint64_t& size) {
    std::error_code ec;
    size = fs::file_size(fs::u8path(path), ec);
    return !ec;
}

AtomicOutput::AtomicOutput(std::string path) : path_(std::move(path)), temp_(path_ + ".pavo-tmp") {
    file_ = std::fopen(temp_.c_str(), "wb");
    if (!file_) throw ToolError(EXIT_OUTPUT, path_ + ": cannot create the output file");
}

AtomicOutput::~AtomicOutput() {
    if (file_) std::fclose(file_);
    if (!committed_) std::remove(temp_.c_str());
}

void AtomicOutput::write(const uint8_t* data, size_t n) {
    if (n && std::fwrite(data, 1, n, file_) != n) throw ToolError(EXIT_OUTPUT, path_ + ": write failed (disk full?)");
}

void AtomicOutput::close() {
    std::FILE* f = file_;
    // Cleared before fclose, so that a throw here does not make the destructor close the file
    // twice.
    file_ = nullptr;
    if (f && std::fclose(f) != 0) throw ToolError(EXIT_OUTPUT, path_ + ": write failed (disk full?)");
}

void AtomicOutput::commit() {
    // Closing flushes the buffered data, so a full disk is noticed before the target is replaced.
    close();
    std::error_code ec;
    fs::rename(temp_, path_, ec);
    if (ec) {
        std::remove(temp_.c_str());
        throw ToolError(EXIT_OUTPUT, path_ + ": cannot rename the finished output into place: " + ec.message());
    }
    committed_ = true;
}
