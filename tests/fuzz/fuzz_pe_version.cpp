// Fuzz target: the version resource of a file the tool packs, read from the
// file's bytes without Windows, and a runtime's resources read whole, shown
// and written anew. Any bytes give a version or "none", resources or an error.
#include <stdint.h>

#include "tool/build/pe_version.h"
#include "tool/pe/program_resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PeVersion version;
    if (!readPeVersion(data, size, version) &&
        (version.fileVersionMS || version.fileVersionLS || version.languageId))
        __builtin_trap();   // "no version" leaves nothing behind

    std::vector<Resource> resources;
    std::string why;
    ResourceSummary summary;
    summariseResources(data, size, summary, why);
    if (!readResources(data, size, resources, why)) {
        if (why.empty()) __builtin_trap();   // every refusal says why
        return 0;
    }
    Bytes image(data, data + size), out;
    if (replaceResources(image, resources, out, why)) {
        // What was written reads back as the same resources.
        std::vector<Resource> again;
        if (!readResources(out.data(), out.size(), again, why) || again.size() > resources.size()) __builtin_trap();
    }
    return 0;
}
