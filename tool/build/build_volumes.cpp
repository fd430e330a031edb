// The installer's files: the runtime, the marker, the records, the end record
// and the first volume's data in setup.exe; the rest of the data area in
// .D01, .D02 ..., each behind its own length.
#include <algorithm>
#include <filesystem>
#include <memory>

#include "format/byte_order.h"
#include "format/records.h"
#include "tool/build/build_parts.h"
#include "tool/platform/errors.h"
#include "tool/platform/file_util.h"
#include "tool/build/signing.h"

namespace fs = std::filesystem;

namespace {

// Everything in setup.exe before the data area, sealed by its head check.
Bytes installerHead(const Bytes& runtime, const Bytes& records, uint32_t firstLength) {
    Bytes out = runtime;
    if (out.size() < 1024) out.resize(1024, 0);
    out.insert(out.end(), PACKAGE_MARKER, PACKAGE_MARKER + PACKAGE_MARKER_SIZE);
    appendBytes(out, sealedRecords(records, firstLength));
    return out;
}

// Data bytes in each file: all in setup.exe, or as much as each volume takes.
std::vector<uint64_t> volumeSplit(uint64_t dataLength, uint64_t volumeSize, uint64_t headSize) {
    if (!volumeSize) return {dataLength};
    if (headSize >= volumeSize)
        throw ToolError(EXIT_LIMIT, "the runtime and header records alone take " + std::to_string(headSize) +
                                        " bytes, more than the volume size " + std::to_string(volumeSize));
    std::vector<uint64_t> volumeData;
    uint64_t left = dataLength;
    uint64_t first = std::min(left, volumeSize - headSize);
    volumeData.push_back(first);
    left -= first;
    while (left) {
        uint64_t n = std::min(left, volumeSize - 4);
        volumeData.push_back(n);
        left -= n;
    }
    if (volumeData.size() > 99) throw ToolError(EXIT_LIMIT, "more than 99 volume files would be needed");
    return volumeData;
}

// The data area copied out of the spill file in runs of any length.
class DataCursor {
public:
    explicit DataCursor(SpillFile& data) : data_(data), buffer_(1 << 20) {}

    void write(AtomicOutput& out, uint64_t n) {
        while (n) {
            size_t take = size_t(std::min<uint64_t>(n, buffer_.size()));
            data_.read(at_, buffer_.data(), take);
            out.write(buffer_.data(), take);
            at_ += take;
            n -= take;
        }
    }

private:
    SpillFile& data_;
    Bytes buffer_;
    uint64_t at_ = 0;
};

}  // namespace

void writeInstallerFiles(const std::string& output, const Bytes& runtime, const Bytes& records,
                         SpillFile& spill, uint64_t dataLength, uint64_t volumeSize,
                         const SigningPlan& signing, BuildResult& result) {
    std::vector<uint64_t> volumeData =
        volumeSplit(dataLength, volumeSize, volumeSize ? installerHead(runtime, records, 0).size() : 0);
    std::vector<std::unique_ptr<AtomicOutput>> files;
    DataCursor data(spill);
    for (size_t v = 0; v < volumeData.size(); ++v) {
        std::string name = v == 0 ? output : volumeFileName(output, int(v));
        files.push_back(std::make_unique<AtomicOutput>(name));
        if (v == 0) {
            files.back()->write(installerHead(runtime, records, uint32_t(volumeData[0])));
        } else {
            Bytes length;
            appendU32(length, uint32_t(volumeData[v]));
            files.back()->write(length);
        }
        data.write(*files.back(), volumeData[v]);
    }
    // setup.exe is signed before anything is renamed into place; the volume
    // files are data, not programs, and stay as they are.
    if (!signing.command.empty()) {
        AtomicOutput& setup = *files.front();
        setup.close();
        signFile(signing, setup.tempPath(), setup.tempPath() + ".signed");
        std::error_code ec;
        fs::rename(fs::u8path(setup.tempPath() + ".signed"), fs::u8path(setup.tempPath()), ec);
        if (ec) throw ToolError(EXIT_OUTPUT, output + ": cannot take the signed installer: " + ec.message());
    }
    for (auto& f : files) {
        f->commit();
        uint64_t size = 0;
        fileSize(f->path(), size);
        result.bytes += size;
        result.files.push_back(f->path());
    }
    // Volume files left by an earlier, longer build do not belong to this installer.
    for (int v = int(volumeData.size()); v < 100; ++v) {
        std::error_code ec;
        if (!fs::remove(fs::u8path(volumeFileName(output, v)), ec)) break;
    }
}
