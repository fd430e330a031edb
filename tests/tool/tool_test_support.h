// Shared helpers of the tool tests: a scratch folder per test, files, a fake
// runtime, and running the pavo executable.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "format/writer/package_writer.h"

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

// A stand-in for the runtime: a DOS stub signature and zeros, no marker bytes.
inline fs::path fakeRuntime(const fs::path& folder) {
    Bytes rt(3000, 0);
    rt[0] = 'M';
    rt[1] = 'Z';
    fs::path p = folder / "runtime.exe";
    writeBytes(p, rt);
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
