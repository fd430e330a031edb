// A UTF-8 package: its names in Polish, Greek, Russian, Japanese and an emoji
// are installed exactly so by a setup.exe whose manifest asks for the UTF-8
// code page; without it the runtime stops before changing anything.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/support/portable/package_builder.h"
#include "tests/support/win/files.h"
#include "tests/support/win/process.h"

namespace {

const std::string work = hostToWine(UTF8_WORK_DIR);

// The runtime with its manifest asking for UTF-8 as the ANSI code page, as
// the tool writes it for a UTF-8 package; empty when the resource cannot be
// rewritten here.
Bytes utf8Runtime(const std::string& folder) {
    std::string copy = folder + "\\runtime.exe";
    writeFile(copy, readFile(hostToWine(RUNTIME_EXE)));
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

TestProduct utf8Product(const std::string& destination) {
    std::vector<TestItem> items;
    for (const char* name : NAMES) items.push_back(testItem(name, bytesOf(name)));
    TestProduct product = silentProduct("Instalator ✓", "Produkt 製品 🚀", destination, std::move(items));
    product.language.codePage = 65001;
    product.uninstallerRecord = false;
    return product;
}

TEST(Utf8Package, InstallsItsNamesExactly) {
    std::string folder = work + "\\names";
    removeTree(folder);
    CreateDirectoryA(work.c_str(), nullptr);
    CreateDirectoryA(folder.c_str(), nullptr);
    Bytes runtime = utf8Runtime(folder);
    if (runtime.empty()) GTEST_SKIP() << "the runtime's manifest cannot be rewritten here";
    // The folder in UTF-8 bytes: the runtime's ANSI calls take them as they are.
    std::string destination = folder + "\\" + FOLDER;
    std::string exe = folder + "\\setup.exe";
    writeFile(exe, buildInstaller(utf8Product(destination), runtime).volumes[0]);
    EXPECT_EQ(runQuiet(exe, folder), 0) << readText(folder + "\\run.log");
    for (const char* name : NAMES) EXPECT_TRUE(existsWide(destination + "\\" + name)) << name;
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
    EXPECT_EQ(runQuiet(exe, folder), 1603);
    EXPECT_NE(readText(folder + "\\run.log").find("exit code: -3\r\n"), std::string::npos);
    EXPECT_EQ(GetFileAttributesA(destination.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing made";
    removeTree(folder);
}

}  // namespace
