// Fuzz target: a project file read and checked as `pavo build` reads it, the
// TOML parser and every check of the tool's own. The folder beside it holds a
// text and an image for the keys that name files. Only a ToolError may come out,
// in words a terminal shows.
#include <stdint.h>

#include <filesystem>
#include <string>

#include "fuzz_files.h"
#include "tool/defaults/ansi.h"
#include "tool/platform/errors.h"
#include "tool/project/project.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path folder = [] {
        fs::path f = fuzzFolder() / "project";
        fs::create_directories(f / "text");
        static const char text[] = "Licence\r\nline two\r\n";
        writeFuzzFile(f / "text" / "licence.txt", reinterpret_cast<const uint8_t*>(text), sizeof text - 1);
        static const uint8_t bitmap[] = {'B', 'M', 0, 0};
        writeFuzzFile(f / "side.bmp", bitmap, sizeof bitmap);
        return f;
    }();
    const fs::path project = folder / "pavo.toml";
    writeFuzzFile(project, data, size);
    try {
        readProject(project.string());
    } catch (const ToolError& e) {
        // The messages of a UTF-8 project are UTF-8 too, whatever code page its package has.
        std::string text(reinterpret_cast<const char*>(data), size), same, bad, message = e.what();
        if (utf8ToCodePage(CODE_PAGE_UTF8, text, same, bad) && !utf8ToCodePage(CODE_PAGE_UTF8, message, same, bad))
            __builtin_trap();
    }
    return 0;
}
