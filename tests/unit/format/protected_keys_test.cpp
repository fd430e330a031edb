// Registry keys an uninstallation may remove: the system's hives, other users'
// hives and the keys programs share are protected with everything below them.
#include <gtest/gtest.h>

#include <string>

#include "format/protected_keys.h"

namespace {

// The values of Windows' predefined key handles. The table also uses 0x80000005, which is none of
// these four and has to be refused.
constexpr uint32_t HKCR = 0x80000000, HKCU = 0x80000001, HKLM = 0x80000002, HKU = 0x80000003;

// key is a C string, so a key with a NUL inside cannot be a row here; the test builds that one
// separately.
struct KeyCase { uint32_t root; const char* key; int kind; };
// Names are compared without regard to case. Below HKLM\Software, Wow6432Node is stepped over and
// the rest judged as if it were not there: Company is the program's own, Microsoft is shared, and
// the node itself is shared. Software\Classes follows the HKCR rules in the same way.
// KEY_UNINSTALL_ENTRY needs HKLM and exactly one level below Uninstall; the Uninstall key,
// anything deeper, and the same path under HKCU are shared.
const KeyCase keyCases[] = {
    {HKCU, "Software\\Company", KEY_OWN},
    {HKLM, "Software\\Company\\Product\\Settings", KEY_OWN},
    {HKLM, "Software\\Wow6432Node\\Company", KEY_OWN},
    {HKCR, "Pavo.Document", KEY_OWN},
    {HKCR, "Pavo.Document\\shell\\open", KEY_OWN},
    {HKCU, "Software\\Classes\\Pavo.Document", KEY_OWN},
    {HKCU, "Software\\Company/Product", KEY_OWN},        // '/' is a name character here
    {HKLM, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Product", KEY_UNINSTALL_ENTRY},
    {HKLM, "software\\microsoft\\windows\\currentversion\\uninstall\\X", KEY_UNINSTALL_ENTRY},
    {HKLM, "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\X", KEY_UNINSTALL_ENTRY},
    {HKLM, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", KEY_SHARED},
    {HKLM, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\X\\Sub", KEY_SHARED},
    {HKCU, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\X", KEY_SHARED},
    // Every key seen removed or written through a project.
    {HKCR, "txtfile", KEY_SHARED},
    {HKCR, "exefile", KEY_SHARED},
    {HKCR, "lnkfile\\shell", KEY_SHARED},
    {HKCR, "*", KEY_SHARED},
    {HKCR, "*\\shellex\\ContextMenuHandlers", KEY_SHARED},
    {HKCR, ".exe", KEY_SHARED},
    {HKCR, ".txt\\ShellNew", KEY_SHARED},
    {HKCR, "CLSID", KEY_SHARED},
    {HKCR, "CLSID\\{00021401-0000-0000-C000-000000000046}", KEY_SHARED},
    {HKCR, "Directory\\shell", KEY_SHARED},
    {HKCR, "Wow6432Node\\Pavo.Document", KEY_SHARED},
    {HKLM, "Software\\Classes\\exefile", KEY_SHARED},
    {HKLM, "SOFTWARE\\CLASSES", KEY_SHARED},
    {HKLM, "Software\\Classes\\.pdf", KEY_SHARED},
    {HKLM, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", KEY_SHARED},
    {HKLM, "Software\\Microsoft\\Windows\\CurrentVersion", KEY_SHARED},
    {HKLM, "Software\\Microsoft", KEY_SHARED},
    {HKCU, "Software\\Microsoft\\Office", KEY_SHARED},
    {HKLM, "Software\\Wow6432Node\\Microsoft\\Windows", KEY_SHARED},
    {HKLM, "Software\\Wow6432Node", KEY_SHARED},
    {HKLM, "Software\\Policies\\Company", KEY_SHARED},
    {HKCU, "Software\\Clients\\Mail", KEY_SHARED},
    {HKLM, "System\\CurrentControlSet\\Services\\Tcpip", KEY_SHARED},
    {HKLM, "SAM\\SAM", KEY_SHARED},
    {HKLM, "Security\\Policy", KEY_SHARED},
    {HKLM, "Hardware\\Description", KEY_SHARED},
    {HKCU, "Environment\\Path", KEY_SHARED},
    {HKCU, "Control Panel\\Desktop", KEY_SHARED},
    {HKCU, "Software", KEY_SHARED},
    {HKU, ".DEFAULT\\Software", KEY_SHARED},
    {HKU, "S-1-5-21-1-2-3-1000\\Software\\Company", KEY_SHARED},
    // A hostile log or project naming the system's own classes and programs' hives.
    {HKCR, "Msi.Package", KEY_SHARED},
    {HKCR, "Msi.Package\\DefaultIcon", KEY_SHARED},
    {HKCR, "ms-settings", KEY_SHARED},
    {HKCR, "MS-Windows-Store\\shell", KEY_SHARED},
    {HKCR, "batfile", KEY_SHARED},
    {HKCR, "cmdfile\\shell\\open", KEY_SHARED},
    {HKCR, "Folder\\shellex", KEY_SHARED},
    {HKCR, "Drive", KEY_SHARED},
    {HKCR, "Interface", KEY_SHARED},
    {HKCR, "TypeLib\\{x}", KEY_SHARED},
    {HKCR, "AppID", KEY_SHARED},
    {HKCR, "Microsoft.PowerShellScript.1", KEY_SHARED},
    {HKCR, "file", KEY_SHARED},
    {HKCU, "Software\\Classes\\ms-settings", KEY_SHARED},
    {HKCU, "Software\\Wine", KEY_SHARED},
    {HKCU, "Software\\Wine\\DllOverrides", KEY_SHARED},
    {HKLM, "Software\\Wow6432Node\\Wine", KEY_SHARED},
    {HKCU, "Software\\Policies\\Microsoft", KEY_SHARED},
    {HKCU, "Software\\Classes", KEY_SHARED},
    {HKCR, "Msiexec.Document", KEY_OWN},   // a prefix needs its dot: "Msi." is not "Msi"
    {HKCR, "msx.Document", KEY_OWN},
    {HKCU, "", KEY_MALFORMED},
    {HKCU, "Software\\\\X", KEY_MALFORMED},
    {HKCU, "\\Software\\X", KEY_MALFORMED},
    {HKCU, "Software\\X\\", KEY_MALFORMED},
    {HKCU, "Software\\X\x01", KEY_MALFORMED},
    {0x80000005, "Software\\X", KEY_MALFORMED},
};

TEST(ProtectedKeys, SystemAndSharedKeysAreProtectedWithEverythingBelowThem) {
    for (const KeyCase& c : keyCases) {
        std::string key = c.key;
        EXPECT_EQ(c.kind, classifyRegistryKey(c.root, key.data(), key.size())) << std::hex << c.root << " " << key;
    }
    // The explicit length 10 keeps the NUL and the X behind it, which a plain C string would lose.
    // The long key has 9 + 1015 = 1024 characters and is refused for its length alone, since each
    // of them would be allowed in a name.
    std::string nul("Software\0X", 10), longKey = "Software\\" + std::string(1015, 'k');
    EXPECT_EQ(KEY_MALFORMED, classifyRegistryKey(HKCU, nul.data(), nul.size()));
    EXPECT_EQ(KEY_MALFORMED, classifyRegistryKey(HKCU, longKey.data(), longKey.size()));
}

// The count says how many levels, from the deepest upwards, may go once they are empty. Counting
// stops below the first shared key and also leaves out the hive's top level, even where that key
// is the program's own.
TEST(ProtectedKeys, EmptyLevelsGoUpToTheFirstSharedOneAndNeverTheFirst) {
    struct LevelCase { uint32_t root; const char* key; uint32_t levels; };
    // Software\Company\Product gives 2, for Product and Company, because Software is shared.
    // Pavo.Document\shell\open also gives 2, for open and shell: Pavo.Document stands directly
    // under HKCR and is not counted. Under Software\Classes the same class lies deeper, so there
    // it does count. A key that is itself shared gives 0.
    const LevelCase cases[] = {
        {HKCU, "Software\\Company\\Product", 2},
        {HKCU, "Software\\Company", 1},
        {HKLM, "Software\\Wow6432Node\\Company\\Product", 2},
        {HKCR, "Pavo.Document\\shell\\open", 2},
        {HKCR, "Pavo.Document", 0},
        {HKCU, "Software\\Classes\\Pavo.Document\\shell", 2},
        {HKLM, "Software\\Microsoft\\Windows\\CurrentVersion", 0},
        {HKCR, "txtfile\\shell\\open", 0},
    };
    for (const LevelCase& c : cases) {
        std::string key = c.key;
        EXPECT_EQ(c.levels, removableKeyLevels(c.root, key.data(), key.size())) << key;
    }
}

}  // namespace
