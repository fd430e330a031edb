// The metadata's own computations: the setup's SHA-256 and the package
// identifier made from publisher and name.
#include <gtest/gtest.h>

#include <string>

#include "tool/metadata/metadata.h"
#include "tool/metadata/sha256.h"

namespace {

std::string hashOf(const std::string& text) { return sha256Hex(reinterpret_cast<const uint8_t*>(text.data()), text.size()); }

TEST(Sha256, MatchesTheStandardsVectors) {
    EXPECT_EQ(hashOf(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hashOf("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes: the length no longer fits the first block.
    EXPECT_EQ(hashOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(hashOf(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

struct IdCase { const char* publisher; const char* name; const char* given; const char* id; };

TEST(PackageIdentifier, IsTheProjectsOrMadeOfPublisherAndName) {
    const IdCase cases[] = {
        {"The Pavo Project", "Pavo Example", "", "ThePavoProject.PavoExample"},
        {"ACME, Inc.", "Tool: 2.0 (beta)", "", "ACMEInc.Tool20beta"},
        {"A", "B", "Given.Id.Here", "Given.Id.Here"},
        {"", "No Publisher", "", ""},                  // one part is no identifier
        {"P", "!!!", "", ""},
        {"Publisher", "An extremely long product name of more than 32 characters", "",
         "Publisher.Anextremelylongproductnameofmore"},
    };
    for (const IdCase& c : cases) {
        Project p;
        p.software.publisher = c.publisher;
        p.software.packageId = c.given;
        p.languages.resize(1);
        p.languages[0].block.productName = c.name;
        std::string id = packageIdentifier(p);
        EXPECT_EQ(id, c.id) << c.name;
        if (!id.empty()) EXPECT_TRUE(validPackageId(id)) << id;
    }
}

// Publisher and name are in the package's code page; the identifier is UTF-8
// and cut after whole characters (fuzz_metadata: a 1252 name gave raw bytes).
TEST(PackageIdentifier, IsUtf8OfTheCodePagesNames) {
    struct CodePageCase { unsigned codePage; std::string publisher, name, id; };
    const std::string e = "\xC3\xA9";
    std::string many;
    for (int i = 0; i < 40; ++i) many += e;
    const CodePageCase cases[] = {
        {1252, "Pavo", "Caf\xE9", "Pavo.Caf" + e},
        {1252, "\x80uro", "Tool", "\xE2\x82\xAC" "uro.Tool"},
        {65001, "Pavo", "Caf" + e, "Pavo.Caf" + e},
        {65001, "Pavo", many, "Pavo." + many.substr(0, 64)},
        {65001, "Pavo", std::string(31, 'a') + e + "b", "Pavo." + std::string(31, 'a') + e},
    };
    for (const CodePageCase& c : cases) {
        Project p;
        p.codePage = c.codePage;
        p.software.publisher = c.publisher;
        p.languages.resize(1);
        p.languages[0].block.productName = c.name;
        std::string id = packageIdentifier(p);
        EXPECT_EQ(id, c.id) << c.name;
        EXPECT_TRUE(validPackageId(id)) << id;
    }
}

}  // namespace
