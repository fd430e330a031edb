// One runtime per method, run for real: an LZMA product installs silently
// with the LZMA runtime and every file arrives whole; the same package on a
// runtime without LZMA, or with its LZMA stream damaged, is a damaged
// package, never a crash: a file's stream that cannot be decoded fails the
// installation with the damaged-package text's code (31) and leaves nothing
// behind, a package cut short is refused at the start (-1). The installers are
// built by the native pavo (tests/e2e/CMakeLists.txt).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/win/files.h"
#include "tests/support/win/installer_run.h"

namespace {

const char DESTINATION[] = "C:\\Pavo Method Test";

std::vector<std::string> fixtureFiles(bool withPicture = false) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    std::string sources = hostToWine(METHOD_SOURCE_DIR "/runtime/package");
    HANDLE h = FindFirstFileA((sources + "\\*.cpp").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do names.push_back(sources + "\\" + found.cFileName);
    while (FindNextFileA(h, &found));
    FindClose(h);
    names.push_back(hostToWine(METHOD_SOURCE_DIR "/runtime/resources/pavo.ico"));
    if (withPicture) {
        names.pop_back();
        names.push_back(hostToWine(METHOD_SOURCE_DIR "/docs/screenshots/windowed-01-welcome.png"));
    }
    return names;
}

std::string baseName(const std::string& path) { return path.substr(path.find_last_of('\\') + 1); }

// The .cpp files of folders below the source tree, as the solid product takes them.
std::vector<std::string> sourcesOf(std::initializer_list<const char*> folders) {
    std::vector<std::string> names;
    for (const char* folder : folders) {
        std::string dir = hostToWine(std::string(METHOD_SOURCE_DIR "/") + folder);
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA((dir + "\\*.cpp").c_str(), &found);
        if (h == INVALID_HANDLE_VALUE) continue;
        do names.push_back(dir + "\\" + found.cFileName);
        while (FindNextFileA(h, &found));
        FindClose(h);
    }
    return names;
}

void expectInstalled(const std::vector<std::string>& sources) {
    for (const std::string& source : sources) {
        SCOPED_TRACE(source);
        std::string installed = std::string(DESTINATION) + "\\" + baseName(source);
        ASSERT_TRUE(fileExists(installed));
        EXPECT_TRUE(readFile(installed) == readFile(source));
    }
}

// One solid LZMA block holds every file; in volumes of 128 KiB it runs
// across them. Every file comes out whole.
TEST(MethodRuntime, ASolidLzmaProductInstallsWholeAlsoAcrossVolumes) {
    std::vector<std::string> files = sourcesOf({"runtime/package", "runtime/engine"});
    ASSERT_GT(files.size(), 20u);
    for (const char* setup : {SOLID_SETUP, SOLID_VOLUMES_SETUP}) {
        SCOPED_TRACE(setup);
        removeTree(DESTINATION);
        Outcome outcome = runInstaller(commandLine(hostToWine(setup)));
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_TRUE(outcome.boxes.empty());
        expectInstalled(files);
    }
    removeTree(DESTINATION);
}

// Damage late in the block: the files before it were installed, and the
// installation rolls them back.
TEST(MethodRuntime, DamageInASolidBlockRollsBackTheFilesBeforeIt) {
    Bytes image = readFile(hostToWine(SOLID_SETUP));
    for (size_t at = image.size() - 2000; at < image.size() - 1900; ++at) image[at] ^= 0x5A;
    std::string work = hostToWine(METHOD_WORK_DIR);
    makeFolders(work);
    std::string exe = work + "\\damaged-solid.exe";
    writeFile(exe, image);
    removeTree(DESTINATION);
    Outcome outcome = runInstaller(commandLine(exe));
    EXPECT_EQ(outcome.exitCode, 31);
    EXPECT_TRUE(outcome.boxes.empty());
    for (const std::string& source : sourcesOf({"runtime/package", "runtime/engine"}))
        EXPECT_FALSE(fileExists(std::string(DESTINATION) + "\\" + baseName(source))) << source;
    removeTree(DESTINATION);
}

TEST(MethodRuntime, AnLzmaProductInstallsWholeWithTheLzmaRuntime) {
    removeTree(DESTINATION);
    Outcome outcome = runInstaller(commandLine(hostToWine(LZMA_SETUP)));
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(outcome.boxes.empty());
    std::vector<std::string> files = fixtureFiles();
    ASSERT_GT(files.size(), 3u);
    for (const std::string& source : files) {
        SCOPED_TRACE(source);
        std::string installed = std::string(DESTINATION) + "\\" + baseName(source);
        ASSERT_TRUE(fileExists(installed));
        EXPECT_TRUE(readFile(installed) == readFile(source));
    }
    removeTree(DESTINATION);
}

// No inflate in the bzip2 runtime: its records, the uninstaller's data and the
// files are bzip2 streams, the picture a zlib stream of stored blocks.
TEST(MethodRuntime, ABzip2ProductInstallsWholeWithTheBzip2Runtime) {
    removeTree(DESTINATION);
    Outcome outcome = runInstaller(commandLine(hostToWine(BZIP2_SETUP)));
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(outcome.boxes.empty());
    std::vector<std::string> files = fixtureFiles(true);
    for (const std::string& source : files) {
        SCOPED_TRACE(source);
        std::string installed = std::string(DESTINATION) + "\\" + baseName(source);
        ASSERT_TRUE(fileExists(installed));
        EXPECT_TRUE(readFile(installed) == readFile(source));
    }
    EXPECT_TRUE(fileExists(std::string(DESTINATION) + "\\Uninstal.exe"));
    removeTree(DESTINATION);
}

TEST(MethodRuntime, AStreamItsRuntimeDoesNotDecodeOrADamagedOneIsADamagedPackage) {
    Bytes good = readFile(hostToWine(LZMA_SETUP));
    Bytes onZlib = readFile(hostToWine(LZMA_ON_ZLIB_SETUP));
    Bytes zlibOnBzip2 = readFile(hostToWine(ZLIB_ON_BZIP2_SETUP));
    // The last stream's bytes, well inside its LZMA data.
    Bytes flipped = good;
    for (size_t at = flipped.size() - 400; at < flipped.size() - 300; ++at) flipped[at] ^= 0x5A;
    Bytes cut = good;
    cut.resize(good.size() - 200);
    const int DAMAGED_ITEM = 31;   // text 31 of group 7, the damaged-package text
    const int WRONG_CHECKSUM = 21;
    // Flipped bytes may still decode to the file's length: its checksum then
    // catches them. Either way the file is refused and the run rolled back.
    struct Case {
        const char* name;
        const Bytes* image;
        int exitCode, orExitCode;
    } cases[] = {{"LZMA records on the zlib runtime", &onZlib, -1, -1},
                 {"zlib files on the bzip2 runtime", &zlibOnBzip2, DAMAGED_ITEM, DAMAGED_ITEM},
                 {"flipped LZMA data", &flipped, DAMAGED_ITEM, WRONG_CHECKSUM},
                 {"cut LZMA data", &cut, -1, -1}};
    std::string work = hostToWine(METHOD_WORK_DIR);
    makeFolders(work);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        removeTree(DESTINATION);
        std::string exe = work + "\\damaged.exe";
        writeFile(exe, *c.image);
        Outcome outcome = runInstaller(commandLine(exe));
        EXPECT_TRUE(outcome.exitCode == c.exitCode || outcome.exitCode == c.orExitCode) << outcome.exitCode;
        EXPECT_TRUE(outcome.boxes.empty()) << "a silent installer shows no box";
        for (const std::string& source : fixtureFiles())
            EXPECT_FALSE(fileExists(std::string(DESTINATION) + "\\" + baseName(source))) << source;
    }
    removeTree(DESTINATION);
}

}  // namespace
