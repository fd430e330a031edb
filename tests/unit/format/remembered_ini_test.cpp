// The INI files a product may remember its folder in: its own, never the
// system's, and never a path that leaves the two places.
#include <gtest/gtest.h>

#include "format/remembered_ini.h"

namespace {

struct IniCase { const char* file; int place; };
const IniCase iniCases[] = {
    {"acme.ini", INI_OWN_FILE},
    {"Acme Widget.INI", INI_OWN_FILE},
    {"#InstallDir#\\acme.ini", INI_BELOW_DESTINATION},
    {"#installdir#\\conf\\acme.ini", INI_BELOW_DESTINATION},
    // Windows maps these to logon values of the registry, or reads them at start-up.
    {"win.ini", INI_SYSTEM_FILE},
    {"SYSTEM.INI", INI_SYSTEM_FILE},
    {"wininit.ini", INI_SYSTEM_FILE},
    {"desktop.ini", INI_SYSTEM_FILE},
    {"#Windows#\\win.ini", INI_SYSTEM_FILE},
    {"C:\\Windows\\system.ini", INI_SYSTEM_FILE},
    {"#InstallDir#\\desktop.ini", INI_SYSTEM_FILE},
    // Written into as text: a program or a document of the Windows folder would be damaged.
    {"notepad.exe", INI_NOT_INI},
    {"acme", INI_NOT_INI},
    {".ini", INI_NOT_INI},
    {"#InstallDir#\\acme.cfg", INI_NOT_INI},
    {"..\\..\\..\\rel.ini", INI_OUTSIDE},
    {"sub\\acme.ini", INI_OUTSIDE},
    {"C:\\acme.ini", INI_OUTSIDE},
    {"\\\\server\\share\\acme.ini", INI_OUTSIDE},
    {"#Windows#\\acme.ini", INI_OUTSIDE},
    {"#InstallDir#\\..\\acme.ini", INI_OUTSIDE},
    {"#InstallDir#\\", INI_OUTSIDE},
    {"#InstallDir#acme.ini", INI_OUTSIDE},
    {"#Date#.ini", INI_OUTSIDE},
    {"con.ini", INI_OUTSIDE},
    {"acme.ini.", INI_OUTSIDE},
    {"", INI_OUTSIDE},
};

}  // namespace

TEST(RememberedIni, EachPlaceClassified) {
    for (const IniCase& c : iniCases) EXPECT_EQ(c.place, classifyIniPlace(c.file)) << c.file;
}

TEST(RememberedIni, SectionAndKeyNamesReadBackAsWritten) {
    EXPECT_TRUE(isIniName("Acme Widget", true));
    EXPECT_TRUE(isIniName("Folder=x", true));
    EXPECT_TRUE(isIniName("Path]", false));
    for (const char* bad : {"", ";comment", "[nested", "a]b", "tab\there"}) EXPECT_FALSE(isIniName(bad, true)) << bad;
    for (const char* bad : {"", ";x", "a=b", "line\nbreak"}) EXPECT_FALSE(isIniName(bad, false)) << bad;
}
