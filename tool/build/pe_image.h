// A bounds-checked reader of Windows executables, without Windows: the PE
// headers, one resource's bytes, and which of Pavo's programs a file is.
// Malformed input gives "not found", never a read outside the buffer.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>

struct PeHeaders {
    uint16_t machine = 0, characteristics = 0, magic = 0, subsystem = 0;
    size_t sectionTable = 0;
    unsigned sections = 0;
    size_t directories = 0;      // offset of the data directories
    uint32_t directoryCount = 0;
};

// False unless `image` has the MZ and PE headers and an optional header of PE32 or PE32+.
bool readPeHeaders(const uint8_t* image, size_t size, PeHeaders& out);

// The data of resource type/id (id 0: the first of the type), in any language.
bool findPeResource(const uint8_t* image, size_t size, uint32_t type, uint32_t id, size_t& offset, size_t& length);

// The names Pavo's runtime and uninstaller give themselves in their manifests
// (runtime/resources/runtime.manifest, uninstaller/resources/uninstaller.manifest).
// The version is that of the package and the uninstall log they read: raised
// in both manifests and here whenever a runtime or uninstaller can no longer
// read what this tool writes.
constexpr const char* RUNTIME_IDENTITY = "Pavo.Setup";
constexpr const char* UNINSTALLER_IDENTITY = "Pavo.Uninstaller";
constexpr const char* PROGRAM_VERSION = "1.0.0.0";

// Empty when `image` is a 32-bit Windows GUI program (PE32, i386, not a DLL)
// whose manifest names it `identity` with PROGRAM_VERSION; else what it is
// instead, in words ("not a Windows program", "Pavo.Uninstaller 1.0.0.0" ...).
std::string programMismatch(const uint8_t* image, size_t size, const char* identity);
