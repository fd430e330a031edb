// Shared helpers of the tool tests: a scratch folder per test, files, small
// Windows programs (a fake runtime and uninstaller), and running the pavo executable.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "format/byte_order.h"
#include "format/bytes.h"

namespace fs = std::filesystem;

inline fs::path scratchFolder() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    fs::path p = fs::path(TOOL_TEST_WORK_DIR) / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

inline void writeFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

inline void writeBytes(const fs::path& p, const Bytes& b) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

inline Bytes readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A PE32 GUI program whose one section, .rsrc, holds resource type/id
// (language 1033) and is padded with zeros to `size` bytes.
inline Bytes peWithResource(uint32_t type, uint32_t id, const Bytes& data, size_t size = 0) {
    const uint32_t rsrcRva = 0x1000, rsrcRaw = 0x200;
    Bytes rsrc;
    auto dir = [&](uint32_t entry, uint32_t target) {
        Bytes d(16, 0);
        putU16(d.data() + 14, 1);
        appendU32(d, entry);
        appendU32(d, target);
        appendBytes(rsrc, d);
    };
    dir(type, 0x80000000u | 24);            // type -> next directory at 24
    dir(id, 0x80000000u | 48);              // name -> directory at 48
    dir(1033, 72);                          // language -> data entry at 72
    appendU32(rsrc, rsrcRva + 88);          // data entry: RVA, size, code page, reserved
    appendU32(rsrc, uint32_t(data.size()));
    appendU32(rsrc, 0);
    appendU32(rsrc, 0);
    appendBytes(rsrc, data);
    if (size > rsrcRaw + rsrc.size()) rsrc.resize(size - rsrcRaw, 0);

    Bytes pe(rsrcRaw, 0);
    pe[0] = 'M';
    pe[1] = 'Z';
    putU32(pe.data() + 0x3C, 0x40);
    std::memcpy(pe.data() + 0x40, "PE\0\0", 4);
    putU16(pe.data() + 0x44, 0x14C);          // i386
    putU16(pe.data() + 0x46, 1);              // one section
    putU16(pe.data() + 0x54, 224);            // optional header size
    putU16(pe.data() + 0x56, 0x0102);         // an executable for 32-bit machines
    size_t opt = 0x58;
    putU16(pe.data() + opt, 0x10B);
    putU32(pe.data() + opt + 32, 0x1000);     // section alignment
    putU32(pe.data() + opt + 36, 0x200);      // file alignment
    putU32(pe.data() + opt + 56, uint32_t(rsrcRva + ((rsrc.size() + 0xFFF) & ~size_t(0xFFF))));   // image size
    putU32(pe.data() + opt + 60, rsrcRaw);    // headers
    putU16(pe.data() + opt + 68, 2);          // Windows GUI
    putU32(pe.data() + opt + 92, 16);         // data directories
    putU32(pe.data() + opt + 96 + 16, rsrcRva);   // resource directory
    putU32(pe.data() + opt + 96 + 20, uint32_t(rsrc.size()));
    size_t section = opt + 224;
    std::memcpy(pe.data() + section, ".rsrc\0\0\0", 8);
    putU32(pe.data() + section + 8, uint32_t(rsrc.size()));
    putU32(pe.data() + section + 12, rsrcRva);
    putU32(pe.data() + section + 16, uint32_t(rsrc.size()));
    putU32(pe.data() + section + 20, rsrcRaw);
    appendBytes(pe, rsrc);
    return pe;
}

// A program that names itself in its manifest as Pavo's programs do.
inline Bytes fakeProgram(const std::string& identity, const std::string& version = "1.0.0.0", size_t size = 3000) {
    std::string manifest = "<?xml version=\"1.0\"?>\n<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" "
                           "manifestVersion=\"1.0\">\n  <assemblyIdentity version=\"" + version +
                           "\" processorArchitecture=\"X86\" name=\"" + identity + "\" type=\"win32\"/>\n</assembly>\n";
    return peWithResource(24, 1, Bytes(manifest.begin(), manifest.end()), size);
}

// A stand-in for the runtime: its manifest's identity, zeros, no marker bytes.
inline fs::path fakeRuntime(const fs::path& folder) {
    fs::path p = folder / "runtime.exe";
    writeBytes(p, fakeProgram("Pavo.Setup"));
    return p;
}

// A stand-in for Pavo's uninstaller: its image ends where its file does.
inline fs::path fakeUninstaller(const fs::path& folder) {
    fs::path p = folder / "uninst.exe";
    writeBytes(p, fakeProgram("Pavo.Uninstaller", "1.0.0.0", 2048));
    return p;
}

struct RunResult { int code; std::string out, err; };

// Runs the pavo executable with `args` (already quoted as needed).
inline RunResult runPavo(const std::string& args, const fs::path& folder) {
    fs::path out = folder / "stdout.txt", err = folder / "stderr.txt";
    std::string command = std::string("\"") + PAVO_EXE + "\" " + args + " >\"" + out.string() + "\" 2>\"" +
                          err.string() + "\"";
    int status = std::system(command.c_str());
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return RunResult{code, readText(out), readText(err)};
}

inline std::string quoted(const fs::path& p) { return "\"" + p.string() + "\""; }
