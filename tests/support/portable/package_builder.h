// Installers built per test case: a product's items with every field of the
// item list, one language, the appearance, and optional damage to a file's
// data, laid out by the package writer behind a given runtime. Portable.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "format/records.h"
#include "format/writer/package_writer.h"
#include "tests/support/portable/bytes.h"

// WRONG_CHECKSUM: the list's checksum differs; UNDECODABLE: garbage for a
// stream; LOST_END: the stream without its last four bytes (zlib's Adler-32).
enum DataDamage { INTACT, WRONG_CHECKSUM, UNDECODABLE, LOST_END };

struct TestItem {
    std::vector<std::string> strings;   // the item's strings: 0 file name ... 9 custom folder
    Bytes content;
    uint32_t kind = DEST_INSTALL_PATH, flags = 0;
    uint16_t status = 0, iconIndex = 0;
    uint32_t versionMS = 0, versionLS = 0, languageId = 0;
    uint32_t times[6] = {0, 0, 0, 0, 0, 0};
    uint8_t method = STREAM_ZLIB;
    DataDamage damage = INTACT;
    uint32_t claimedSize = 0;           // non-zero: the size the list states, without data

    // Sets string `index`, adding empty ones before it as needed.
    TestItem& string(size_t index, const std::string& value);
};

TestItem testItem(const std::string& name, const Bytes& content, uint32_t flags = 0,
                  uint32_t kind = DEST_INSTALL_PATH);

struct TestProduct {
    LanguageBlockSpec language;
    AppearanceSpec look;
    std::vector<TestItem> items;
    Bytes registryList;                 // copied as it stands when not empty
    Bytes softwareEntry;                // the software list's further values, when not empty
    bool uninstallerRecord = true;
    Bytes uninstaller = bytesOf("MZ uninstaller program");
    // Not -1: the data area is split into two volumes where this item's stream begins.
    int secondVolumeFrom = -1;
};

// One language with the English message and button texts, pages
// Welcome, Directory, Ready, Progress, Finish, installing into `destination`.
LanguageBlockSpec testLanguage(const std::string& title, const std::string& productName,
                               const std::string& destination);
// A silent product of that language.
TestProduct silentProduct(const std::string& title, const std::string& productName, const std::string& destination,
                          std::vector<TestItem> items);
// The same product with a wizard of two pages, Progress and Finish, whose
// titles the main window's caption shows ("title - Finish"); driveInstaller
// leaves its finish page with Exit.
TestProduct wizardProduct(const std::string& title, const std::string& productName, const std::string& destination,
                          std::vector<TestItem> items);
constexpr char FINISH_PAGE_TITLE[] = "Finish";

struct BuiltInstaller {
    std::vector<Bytes> volumes;         // one, or volume 0 and its .D01
    uint32_t dataAreaStart = 0;         // in volume 0
};

// Records: appearance, language block, item list (all zlib), the registry
// list, the uninstaller (zlib). With `splitAfter` the data area is split into
// two volumes after that many bytes.
BuiltInstaller buildInstaller(const TestProduct& product, const Bytes& runtime, uint32_t splitAfter = 0);
