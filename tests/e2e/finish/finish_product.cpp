// Products and log bytes of the finishing end-to-end cases.
#include "tests/e2e/finish/finish_product.h"

#include <objbase.h>

#include <algorithm>

namespace finish_e2e {

// Builds the products that the finishing cases install, and pieces of an uninstall log in its
// binary layout. Items go into a TestProduct, which the fixture writes out as an installer and
// runs; counted, fileRecord and section assemble log bytes from the inside out, strings first and
// the framed section last. The fixture's set-up points the temporary folder and the record file at
// the case folder through environment variables, which started programs inherit.
const Bytes& recorderImage() {
    static Bytes image = readFile(hostToWine(RECORDER_EXE));
    return image;
}

const Bytes& libraryImage() {
    static Bytes image = readFile(hostToWine(SELFREG_DLL));
    return image;
}

Bytes uninstallerData() {
    Bytes data;
    Bytes texts = {1, 0, 1, 0, 3, 0, 'B', 'y', 'e'};
    appendU16(data, LOG_UNINSTALLER_TEXTS);
    appendU16(data, 0);
    appendU32(data, uint32_t(texts.size()));
    appendBytes(data, texts);
    // This 8-byte end header must stay last: uninstallerHead cuts exactly these bytes, leaving 17
    // of the 25.
    appendU16(data, END_RECORD);
    appendU16(data, 0);
    appendU32(data, 0);
    return data;
}

TestItem textItem(const std::string& name, const std::string& content, uint32_t flags) {
    return testItem(name, bytesOf(content), flags);
}

TestItem program(const std::string& name, uint32_t flags, const std::string& arguments) {
    TestItem i = testItem(name, recorderImage(), flags);
    // Makes room for index ITEM_RUN_ARGUMENTS before it is assigned.
    i.strings.resize(9);
    i.strings[ITEM_RUN_ARGUMENTS] = arguments;
    return i;
}

TestItem uninstallerItem() {
    TestItem i = testItem("Uninstal.exe", uninstallerData());
    i.status = UNINSTALLER_ITEM;
    return i;
}

TestProduct finishProduct(const std::string& destination, std::vector<TestItem> items) {
    TestProduct p = silentProduct(TITLE, PRODUCT, destination, std::move(items));
    p.language.options = OPTION_UNINSTALL_ENTRY;
    p.language.groups[GROUP_FINISH] = std::vector<std::string>(9, "");
    p.language.groups[GROUP_FINISH][FINISH_RESTART] = "Windows must <b>restart</b> now.";
    return p;
}

void counted(Bytes& out, const std::string& s) {
    appendU16(out, uint16_t(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

void fileRecord(Bytes& out, const std::string& folder, const std::string& name, uint8_t attributes) {
    counted(out, folder);
    counted(out, name);
    out.push_back(attributes);
}

Bytes section(uint16_t type, uint32_t count, const Bytes& records) {
    Bytes out;
    appendU16(out, type);
    appendU16(out, 0);
    // The length covers the 4-byte count and the records but not the 8 bytes before the count: one
    // folder name of 4 characters takes 6 bytes, so the length is 10.
    appendU32(out, uint32_t(4 + records.size()));
    appendU32(out, count);
    appendBytes(out, records);
    return out;
}

Bytes uninstallerHead(const TestProduct& p) {
    Bytes head = p.uninstaller;
    Bytes data = uninstallerData();
    head.insert(head.end(), data.begin(), data.end() - 8);
    return head;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

void Finish::SetUp() {
    CoInitialize(nullptr);
    // The paths below build on caseDir, so the base set-up runs before them.
    CaseFolderTest::SetUp();
    app = caseDir + "\\Program Folder";
    tempDir = caseDir + "\\temp dir";
    CreateDirectoryA(tempDir.c_str(), nullptr);
    SetEnvironmentVariableA("TMP", tempDir.c_str());
    SetEnvironmentVariableA("TEMP", tempDir.c_str());
    recordFile = caseDir + "\\record.txt";
    SetEnvironmentVariableA("PAVO_RECORD", recordFile.c_str());
    clearRunOnce();
}

void Finish::TearDown() {
    // Registry entries outlive the case folder, so they are removed here; gtest runs this after a
    // failed case too.
    clearRunOnce();
    pendingRenamesUnder(workDir, true);
    deleteKeyTree(HKEY_LOCAL_MACHINE, std::string(UNINSTALL) + PRODUCT);
    deleteKeyTree(HKEY_CURRENT_USER, TEST_KEY);
    CoUninitialize();
}

}  // namespace finish_e2e
