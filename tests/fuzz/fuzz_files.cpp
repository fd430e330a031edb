// The temporary folder of the file-reading fuzz targets.
#include "fuzz_files.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

fs::path folder;

void removeFolder() {
    std::error_code ec;
    if (!folder.empty()) fs::remove_all(folder, ec);
}

}  // namespace

const fs::path& fuzzFolder() {
    if (folder.empty()) {
        // Memory-backed when there is /dev/shm: millions of small files are written.
        std::error_code ec;
        std::string base = fs::is_directory("/dev/shm", ec) ? "/dev/shm" : fs::temp_directory_path().string();
        std::string pattern = base + "/pavo-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            perror("mkdtemp");
            abort();
        }
        folder = pattern;
        atexit(removeFolder);
    }
    return folder;
}

void writeFuzzFile(const fs::path& path, const uint8_t* data, size_t size) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0) {
        perror(path.c_str());
        abort();
    }
}
