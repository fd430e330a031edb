// Portable file helpers.
#include "tool/platform/file_util.h"

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "tool/platform/errors.h"

namespace fs = std::filesystem;

#ifndef O_BINARY
#define O_BINARY 0
#endif

bool readWholeFile(const std::string& path, Bytes& out) {
    std::ifstream in(fs::u8path(path), std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0) return false;
    in.seekg(0);
    out.resize(size_t(size));
    if (size > 0) in.read(reinterpret_cast<char*>(out.data()), size);
    return bool(in);
}

int readStableFile(const std::string& path, Bytes& out, const FileStamp* expected) {
    FileStamp before, after;
    if (!fileStamp(path, before)) return READ_FAILED;
    if (expected && before != *expected) return READ_CHANGED;
    if (!readWholeFile(path, out)) return READ_FAILED;
    if (!fileStamp(path, after)) return READ_FAILED;
    if (after != before || out.size() != before.size) return READ_CHANGED;
    using namespace std::chrono;
    int64_t now = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    const int64_t settled = 2000000000;   // far more than any file system's clock tick
    if (now - before.written >= settled && now - before.changed >= settled) return READ_OK;
    Bytes again;
    if (!readWholeFile(path, again) || !fileStamp(path, after)) return READ_FAILED;
    return again == out && after == before ? READ_OK : READ_CHANGED;
}

std::string changedWhileReading(const std::string& path) {
    return path + ": the file changed while pavo read it; build again once it is written";
}

Bytes readInputFile(const std::string& path, const std::string& place, const FileStamp* expected) {
    Bytes out;
    int rc = readStableFile(path, out, expected);
    std::string where = place.empty() ? "" : place + ": ";
    if (rc == READ_CHANGED) throw ToolError(EXIT_INPUT, where + changedWhileReading(path));
    if (rc != READ_OK) throw ToolError(EXIT_INPUT, where + path + ": cannot read");
    return out;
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

AtomicOutput::AtomicOutput(std::string path) : path_(std::move(path)) {
    // Created exclusively: whatever already lies at a temporary name, a link
    // to another file above all, is left alone and the next name is taken.
    for (int attempt = 0; attempt < 100 && !file_; ++attempt) {
        temp_ = path_ + ".pavo-tmp" + (attempt ? "." + std::to_string(attempt) : "");
        int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_BINARY, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            break;
        }
        file_ = fdopen(fd, "wb");
        if (!file_) {
            ::close(fd);
            std::remove(temp_.c_str());
            break;
        }
    }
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
    file_ = nullptr;
    if (f && std::fclose(f) != 0) throw ToolError(EXIT_OUTPUT, path_ + ": write failed (disk full?)");
}

void AtomicOutput::commit() {
    close();
    std::error_code ec;
    fs::rename(temp_, path_, ec);
    if (ec) {
        std::remove(temp_.c_str());
        throw ToolError(EXIT_OUTPUT, path_ + ": cannot rename the finished output into place: " + ec.message());
    }
    committed_ = true;
}
