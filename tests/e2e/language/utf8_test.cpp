// A UTF-8 package: its names in Polish, Greek, Russian, Japanese and an emoji
// are installed exactly so by a setup.exe whose manifest asks for the UTF-8
// code page; without it the runtime stops before changing anything.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "format/bytes.h"
#include "format/records.h"
#include "format/uninstall_log.h"
#include "tests/support/portable/log_fixture.h"
#include "tests/support/portable/package_builder.h"
#include "tests/support/win/files.h"
#include "tests/support/win/process.h"

namespace {

const std::string work = hostToWine(UTF8_WORK_DIR);

// The runtime with its manifest asking for UTF-8 as the ANSI code page, as
// the tool writes it for a UTF-8 package; empty when the resource cannot be
// rewritten here.
Bytes withUtf8Manifest(const std::string& folder, const char* program) {
    std::string copy = folder + "\\utf8-program.exe";
    writeFile(copy, readFile(hostToWine(program)));
    std::string manifest = readText(hostToWine(RUNTIME_MANIFEST));
    size_t end = manifest.rfind("</assembly>");
    if (end == std::string::npos) return {};
    manifest.insert(end,
                    "  <application xmlns=\"urn:schemas-microsoft-com:asm.v3\"><windowsSettings>"
                    "<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8"
                    "</activeCodePage></windowsSettings></application>\n");
    HANDLE update = BeginUpdateResourceA(copy.c_str(), FALSE);
    if (!update) return {};
    for (WORD language : {WORD(0), WORD(0x409)})
        UpdateResourceA(update, MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1), language, nullptr, 0);
    bool written = UpdateResourceA(update, MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1), 0, &manifest[0],
                                   DWORD(manifest.size())) &&
                   EndUpdateResourceA(update, FALSE);
    return written ? readFile(copy) : Bytes{};
}

std::wstring wide(const std::string& utf8) {
    std::wstring out(utf8.size() + 1, L'\0');
    out.resize(size_t(MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &out[0], int(out.size()))) - 1);
    return out;
}

bool existsWide(const std::string& utf8Path) { return GetFileAttributesW(wide(utf8Path).c_str()) != INVALID_FILE_ATTRIBUTES; }

int runQuiet(const std::string& exe, const std::string& folder) {
    PROCESS_INFORMATION pi;
    if (!startProcess(commandLine(exe, "/Q /L=\"" + folder + "\\run.log\""), nullptr, &pi)) return -100;
    WaitForSingleObject(pi.hProcess, 60000);
    return endProcess(pi, "the installer");
}

const char* const NAMES[] = {
    "Zażółć gęślą jaźń.txt", "Ελληνικά.txt", "Русский текст.txt", "日本語のファイル.txt", "emoji 😀.txt",
};
const char FOLDER[] = "Produkt Ωμέγα Привет 製品 🚀";

TestProduct utf8Product(const std::string& destination, const Bytes& uninstaller = {}) {
    std::vector<TestItem> items;
    if (!uninstaller.empty()) {
        items.push_back(testItem("Uninstal.exe", fixture::dataStream("Uninstal.exe")));
        items.back().status = UNINSTALLER_ITEM;
    }
    for (const char* name : NAMES) items.push_back(testItem(name, bytesOf(name)));
    TestProduct product = silentProduct("Instalator ✓", "Produkt 製品 🚀", destination, std::move(items));
    product.language.codePage = 65001;
    product.uninstallerRecord = !uninstaller.empty();
    if (product.uninstallerRecord) product.uninstaller = uninstaller;
    return product;
}

TEST(Utf8Package, InstallsItsNamesExactlyAndUninstallsThem) {
    std::string folder = work + "\\names";
    removeTree(folder);
    CreateDirectoryA(work.c_str(), nullptr);
    CreateDirectoryA(folder.c_str(), nullptr);
    Bytes runtime = withUtf8Manifest(folder, RUNTIME_EXE);
    Bytes uninstaller = withUtf8Manifest(folder, UNINSTALLER_EXE);
    if (runtime.empty() || uninstaller.empty()) GTEST_SKIP() << "the programs' manifests cannot be rewritten here";
    // The folder in UTF-8 bytes: the runtime's ANSI calls take them as they are.
    std::string destination = folder + "\\" + FOLDER;
    std::string exe = folder + "\\setup.exe";
    writeFile(exe, buildInstaller(utf8Product(destination, uninstaller), runtime).volumes[0]);
    EXPECT_EQ(runQuiet(exe, folder), 0) << readText(folder + "\\run.log");
    for (const char* name : NAMES) EXPECT_TRUE(existsWide(destination + "\\" + name)) << name;

    // The uninstaller continues in a copy of itself: the folder going is its end.
    // Started by its wide name: this test's own code page is not UTF-8.
    std::wstring command = wide("\"" + destination + "\\Uninstal.exe\" /Q");
    STARTUPINFOW startup = {sizeof startup};
    PROCESS_INFORMATION pi;
    ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &pi));
    WaitForSingleObject(pi.hProcess, 30000);
    endProcess(pi, "the uninstaller");
    for (int i = 0; i < 300 && existsWide(destination); ++i) Sleep(100);
    EXPECT_FALSE(existsWide(destination)) << "the product's folder is removed with everything in it";
    for (const char* name : NAMES) EXPECT_FALSE(existsWide(destination + "\\" + name)) << name;
    removeTree(folder);
}

TEST(Utf8Package, RefusedWhereTheSystemDoesNotUseUtf8) {
    std::string folder = work + "\\refused";
    removeTree(folder);
    CreateDirectoryA(work.c_str(), nullptr);
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string destination = folder + "\\app";
    std::string exe = folder + "\\setup.exe";
    writeFile(exe, buildInstaller(utf8Product(destination), readFile(hostToWine(RUNTIME_EXE))).volumes[0]);
    // Under /Q no message: the exit code 1603, the runtime's own in the log.
    EXPECT_EQ(runQuiet(exe, folder), 1603) << readText(folder + "\\run.log");
    EXPECT_NE(readText(folder + "\\run.log").find("exit code: -3\r\n"), std::string::npos);
    EXPECT_EQ(GetFileAttributesA(destination.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing made";
    removeTree(folder);
}

}  // namespace
