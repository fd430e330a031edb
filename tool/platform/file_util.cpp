// Portable file helpers: whole and stable reads.
#include "tool/platform/file_util.h"

#include <chrono>
#include <filesystem>
#include <fstream>

#include "tool/platform/errors.h"

namespace fs = std::filesystem;

// Reads files whole or in part and detects changes made during a read. readStableFile compares
// stamps around readWholeFile and reads recently written files twice; readInputFile turns its
// result codes into a ToolError.
bool recentlyWritten(const FileStamp& s) {
    using namespace std::chrono;
    int64_t now = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    const int64_t settled = 2000000000;   // far more than any file system's clock tick
    // A time 1.5 seconds back counts as recent, and so does one in the future, whose difference is
    // negative.
    return now - s.written < settled || now - s.changed < settled;
}

bool readWholeFile(const std::string& path, Bytes& out) {
    std::ifstream in(fs::u8path(path), std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    // tellg gives -1 when the position can't be had, as after a failed seek.
    if (size < 0) return false;
    in.seekg(0);
    out.resize(size_t(size));
    if (size > 0) in.read(reinterpret_cast<char*>(out.data()), size);
    // A file that shrank after it was measured gives a short read, which sets the fail state and
    // returns false.
    return bool(in);
}

int readStableFile(const std::string& path, Bytes& out, const FileStamp* expected) {
    FileStamp before, after;
    if (!fileStamp(path, before)) return READ_FAILED;
    // Checked before reading, so a file already different from the expected state costs no read.
    if (expected && before != *expected) return READ_CHANGED;
    if (!readWholeFile(path, out)) return READ_FAILED;
    if (!fileStamp(path, after)) return READ_FAILED;
    // The size of what was read is compared too, as the file may have changed between the stamp
    // and the read.
    if (after != before || out.size() != before.size) return READ_CHANGED;
    if (!recentlyWritten(before)) return READ_OK;
    Bytes again;
    if (!readWholeFile(path, again) || !fileStamp(path, after)) return READ_FAILED;
    // The stamp is taken again after the second read, so both content and stamp must match the
    // first round.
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
    // A range that runs past the end also fails, though `out` may then be partly filled.
    return bool(in);
}

bool fileSize(const std::string& path, uint64_t& size) {
    std::error_code ec;
    size = fs::file_size(fs::u8path(path), ec);
    return !ec;
}
