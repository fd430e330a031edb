// Fuzz target: a destination folder as /D=, the directory page, a remembered
// folder or a project's default_directory gives it, normalised into buffers of
// every size the callers use and of the sizes around the result.
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>

#include "format/destination_rules.h"
#include "format/install_names.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

// An allocation of exactly `capacity` bytes, so a write past it is caught.
int normalise(const char* folder, size_t capacity, std::string& result) {
    std::unique_ptr<char[]> out(new char[capacity ? capacity : 1]);
    int fault = normaliseDestination(folder, out.get(), capacity);
    check(fault >= DESTINATION_PLAIN && fault <= DESTINATION_TOO_LONG);
    if (capacity == 0) {
        check(fault == DESTINATION_TOO_LONG);
        return fault;
    }
    size_t n = strnlen(out.get(), capacity);
    check(n < capacity);
    result.assign(out.get(), n);
    if (fault != DESTINATION_PLAIN) check(n == 0);
    return fault;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A NUL ends the folder, as it ends every caller's text.
    std::string folder(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    std::string full;
    int fault = normalise(folder.c_str(), 1024, full);
    for (size_t capacity : {0, 1, 2, 3, 4, 260, 261}) {
        std::string smaller;
        int f = normalise(folder.c_str(), capacity, smaller);
        if (fault != DESTINATION_PLAIN) continue;
        // A result that fits comes out whole; one that does not is refused as too long.
        check(f == DESTINATION_PLAIN ? smaller == full : (f == DESTINATION_TOO_LONG && full.size() >= capacity));
    }
    if (fault != DESTINATION_PLAIN) return 0;

    check(full.size() <= INSTALL_PATH_LIMIT);
    check(full.find('/') == std::string::npos && full.back() != '\\' && full.back() != '.' && full.back() != ' ');
    check(full.compare(0, 2, "\\\\") == 0 || (full.size() > 3 && full[1] == ':' && full[2] == '\\'));
    // What comes out is its own normal form, and fits exactly its length plus one.
    std::string again;
    check(normalise(full.c_str(), full.size() + 1, again) == DESTINATION_PLAIN && again == full);
    check(normalise(full.c_str(), full.size(), again) == DESTINATION_TOO_LONG);
    return 0;
}
