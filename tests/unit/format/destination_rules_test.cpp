// The folders an installation may go into: what each form becomes once
// Windows has read it, and the forms no uninstaller could remove.
#include <gtest/gtest.h>

#include <string>

#include "format/destination_rules.h"
#include "format/install_names.h"

namespace {

struct DestinationCase { const char* folder; int fault; const char* normalised; };
const DestinationCase destinationCases[] = {
    {"C:\\Program Files\\Acme", DESTINATION_PLAIN, "C:\\Program Files\\Acme"},
    {"c:/Apps/Acme/", DESTINATION_PLAIN, "C:\\Apps\\Acme"},
    {"C:\\Apps\\\\Acme\\.\\x\\..\\", DESTINATION_PLAIN, "C:\\Apps\\Acme"},
    // Windows drops trailing dots and spaces, so the uninstaller must see the folder without them.
    {"C:\\Apps.\\Acme . ", DESTINATION_PLAIN, "C:\\Apps\\Acme"},
    // The long-path and device prefixes name the same folders; kept, the uninstall failed.
    {"\\\\?\\C:\\qq", DESTINATION_PLAIN, "C:\\qq"},
    {"\\\\.\\C:\\qq", DESTINATION_PLAIN, "C:\\qq"},
    {"\\\\?\\UNC\\server\\share\\Acme", DESTINATION_PLAIN, "\\\\server\\share\\Acme"},
    {"\\\\server\\share\\Apps\\Acme", DESTINATION_PLAIN, "\\\\server\\share\\Apps\\Acme"},
    {"", DESTINATION_EMPTY, ""},
    // Relative forms install below wherever the process stands.
    {"..\\x", DESTINATION_RELATIVE, ""},
    {"Acme", DESTINATION_RELATIVE, ""},
    {"\\Acme", DESTINATION_RELATIVE, ""},
    {"C:Acme", DESTINATION_RELATIVE, ""},
    {"C:", DESTINATION_RELATIVE, ""},
    {"1:\\Acme", DESTINATION_RELATIVE, ""},
    {"\\\\.\\NUL", DESTINATION_NAMESPACE, ""},
    {"\\\\.\\pipe\\x", DESTINATION_NAMESPACE, ""},
    {"\\\\?\\Volume{0b1f}\\Acme", DESTINATION_NAMESPACE, ""},
    {"\\\\?\\GLOBALROOT\\Device\\x", DESTINATION_NAMESPACE, ""},
    // Roots: the uninstaller never removes a drive or a share.
    {"C:\\", DESTINATION_ROOT, ""},
    {"C:\\.\\", DESTINATION_ROOT, ""},
    {"C:\\Acme\\..", DESTINATION_ROOT, ""},
    {"\\\\server\\share", DESTINATION_ROOT, ""},
    {"\\\\server\\share\\", DESTINATION_ROOT, ""},
    {"\\\\server", DESTINATION_ROOT, ""},
    {"\\\\", DESTINATION_RELATIVE, ""},
    {"C:\\..\\Windows", DESTINATION_ABOVE_ROOT, ""},
    {"C:\\a\\..\\..\\Windows", DESTINATION_ABOVE_ROOT, ""},
    {"\\\\server\\share\\..\\other\\x", DESTINATION_ABOVE_ROOT, ""},
    {"C:\\Program Files\\CON", DESTINATION_BAD_NAME, ""},
    {"C:\\aux.txt\\x", DESTINATION_BAD_NAME, ""},
    {"C:\\a\\...\\b", DESTINATION_BAD_NAME, ""},
    {"C:\\a:b", DESTINATION_BAD_NAME, ""},
    {"C:\\a*", DESTINATION_BAD_NAME, ""},
    {"C:\\tab\there", DESTINATION_BAD_NAME, ""},
    {"\\\\ser?ver\\share\\x", DESTINATION_BAD_NAME, ""},
    {"\\\\server\\..\\x", DESTINATION_BAD_NAME, ""},
};

}  // namespace

TEST(DestinationRules, EachFormNormalisedOrRefused) {
    for (const DestinationCase& c : destinationCases) {
        char out[300] = "junk";
        EXPECT_EQ(c.fault, normaliseDestination(c.folder, out, sizeof out)) << c.folder;
        EXPECT_STREQ(c.normalised, out) << c.folder;
    }
}

TEST(DestinationRules, LengthIsBoundedByTheInstallLimitAndTheBuffer) {
    std::string at = "C:\\" + std::string(INSTALL_PATH_LIMIT - 3, 'a');
    char out[300];
    EXPECT_EQ(DESTINATION_PLAIN, normaliseDestination(at.c_str(), out, sizeof out));
    std::string over = at + "b";
    EXPECT_EQ(DESTINATION_TOO_LONG, normaliseDestination(over.c_str(), out, sizeof out));
    EXPECT_STREQ("", out);
    // Levels that ".." removes count only as long as they stand.
    std::string back = "C:\\" + std::string(200, 'x') + "\\..\\" + std::string(200, 'y');
    EXPECT_EQ(DESTINATION_PLAIN, normaliseDestination(back.c_str(), out, sizeof out));
    char small[8];
    EXPECT_EQ(DESTINATION_TOO_LONG, normaliseDestination("C:\\Program Files", small, sizeof small));
    EXPECT_STREQ("", small);
}
