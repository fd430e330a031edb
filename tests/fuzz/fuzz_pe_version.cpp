// Fuzz target: the version resource of a file the tool packs, read from the
// file's bytes without Windows. Any bytes give a version or "none".
#include <stdint.h>

#include "tool/build/pe_version.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PeVersion version;
    if (!readPeVersion(data, size, version) &&
        (version.fileVersionMS || version.fileVersionLS || version.languageId))
        __builtin_trap();   // "no version" leaves nothing behind
    return 0;
}
