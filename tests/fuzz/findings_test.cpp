// The faults the fuzz targets found, one row each, with what the code under
// test does with such an input now. The inputs also lie in the saved corpora
// under their row's name, so the replays run them through the targets too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "format/records.h"
#include "format/writer/package_writer.h"
#include "tool/commands.h"
#include "tool/errors.h"
#include "tool/installer_reader.h"

namespace fs = std::filesystem;

namespace {

// What follows a runtime stub: the package and its data area.
Bytes installer(const Bytes& records) {
    Bytes out(1024, 0);
    out[0] = 'M';
    out[1] = 'Z';
    out.insert(out.end(), PACKAGE_MARKER, PACKAGE_MARKER + PACKAGE_MARKER_SIZE);
    appendBytes(out, records);
    appendBytes(out, encodeRawRecord(END_RECORD, 0, 0, {}));
    appendU32(out, 0);
    return out;
}

// Forty compressed titles, each claiming 256 MB and holding an empty zlib stream.
Bytes claimedSizes() {
    Bytes records;
    for (int i = 0; i < 40; ++i) {
        Bytes payload;
        appendU32(payload, 256u << 20);
        appendU8(payload, STREAM_ZLIB);
        appendBytes(payload, {0x78, 0x9C, 0x03, 0x00});
        appendBytes(records, encodeRawRecord(RECORD_TITLE, RECORD_FLAG_COMPRESSED, uint32_t(payload.size()), payload));
    }
    return installer(records);
}

struct InstallerCase {
    const char* name;
    Bytes (*make)();
    int verify;               // runVerify's code
    size_t payloadLimit;      // bytes all payloads may hold together
};

const InstallerCase installerCases[] = {
    // 10 GB were allocated for a 1.7 KB file.
    {"size fields claim 256 MB each", claimedSizes, EXIT_DAMAGED, 1 << 20},
};

}  // namespace

TEST(FuzzFindings, Installers) {
    fs::path dir = fs::path(FINDINGS_WORK_DIR);
    fs::create_directories(dir);
    for (const InstallerCase& c : installerCases) {
        SCOPED_TRACE(c.name);
        fs::path file = dir / "setup.exe";
        Bytes bytes = c.make();
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        Installer in = readInstaller(file.string());
        size_t held = 0;
        for (const RecordInfo& r : in.records) held += r.payload.capacity();
        EXPECT_LE(held, c.payloadLimit);
        std::ostringstream out;
        EXPECT_EQ(c.verify, runVerify(file.string(), out));
    }
}
