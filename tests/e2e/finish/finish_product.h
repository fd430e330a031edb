// Shared ground of the finishing end-to-end cases: silent products with
// every item field, built per case in a fresh folder and run as a user
// would, and the uninstall log's bytes as the uninstaller will read them.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "format/records.h"
#include "format/uninstall_log.h"
#include "runtime/engine/item_list.h"
#include "tests/e2e/finish/finish_support.h"
#include "tests/support/portable/package_builder.h"

namespace finish_e2e {

const char TITLE[] = "Pavo Finish Test";
const char PRODUCT[] = "Pavo Finish Product";
inline const std::string workDir = hostToWine(FINISH_WORK_DIR);

const Bytes& recorderImage();
const Bytes& libraryImage();

// The uninstaller's own data: a texts record, then the end header the log's
// first header replaces.
Bytes uninstallerData();

TestItem textItem(const std::string& name, const std::string& content, uint32_t flags = 0);
// The recorder program, started with `arguments`.
TestItem program(const std::string& name, uint32_t flags, const std::string& arguments);
TestItem uninstallerItem();

// With the uninstall entry, and the restart prompt's text.
TestProduct finishProduct(const std::string& destination, std::vector<TestItem> items);
inline BuiltInstaller build(const TestProduct& p, uint32_t splitAfter = 0) {
    return buildInstaller(p, runtimeImage(), splitAfter);
}

// ---- The log as the uninstaller will read it --------------------------------
void counted(Bytes& out, const std::string& s);
void fileRecord(Bytes& out, const std::string& folder, const std::string& name, uint8_t attributes);
Bytes section(uint16_t type, uint32_t count, const Bytes& records);
inline Bytes completeEnd() { return {0x7F, 0x7F, 2, 0, 0, 0, 0, 0}; }
// The last record of an installation: where it put the uninstaller.
inline Bytes installedAt(const std::string& path) {
    Bytes out;
    appendU16(out, LOG_INSTALLED_AT);
    appendU16(out, 0);
    appendU32(out, uint32_t(4 + path.size()));
    appendU16(out, 1);
    counted(out, path);
    return out;
}
// The folders an installation made, deepest first, after its registry list.
inline Bytes madeFolders(const std::vector<std::string>& folders) {
    Bytes records;
    for (const std::string& f : folders) counted(records, f);
    return section(LOG_CREATED_FOLDERS, uint32_t(folders.size()), records);
}
// What the uninstaller file holds before the log: its program and its data
// without the last 8 bytes.
Bytes uninstallerHead(const TestProduct& p);

std::vector<std::string> sorted(std::vector<std::string> v);

// Each case in a fresh folder, with its own temporary folder (the installer's
// copies go there, a name with a space) and record file.
class Finish : public CaseFolderTest {
protected:
    Finish() : CaseFolderTest(workDir) {}
    std::string app, tempDir, recordFile;

    void SetUp() override;
    void TearDown() override;
    std::string write(const BuiltInstaller& built, const std::string& name = "setup.exe") {
        std::string exe = caseDir + "\\" + name;
        writeFile(exe, built.volumes[0]);
        return exe;
    }
    Outcome install(const TestProduct& p, const std::string& arguments = "", const Responder& answer = answerOk) {
        return runInstaller(commandLine(write(build(p)), arguments), caseDir.c_str(), answer);
    }
    TestProduct product(std::vector<TestItem> items) { return finishProduct(app, std::move(items)); }
};

}  // namespace finish_e2e
