// Where the installation folder may be remembered in an INI file. The runtime
// hands the name to the profile functions as it stands, and Windows puts a
// name without a folder into the Windows folder, where the system's own files
// live (win.ini and system.ini are mapped to logon values of the registry):
// so only two forms are a product's own, checked like a remembered registry key.
#pragma once

enum IniPlace {
    INI_OWN_FILE = 0,           // "acme.ini": a file of that name in the Windows folder
    INI_BELOW_DESTINATION,      // "#InstallDir#\conf\acme.ini": below the installation folder
    INI_SYSTEM_FILE,            // win.ini, system.ini, wininit.ini and the other shared ones
    INI_NOT_INI,                // the last name does not end in ".ini": it could be a program or a document
    INI_OUTSIDE,                // a folder, drive, other variable or ".." that leaves those two places
};

// Classifies `file` (ASCII case ignored). The last name must also be one an
// installation may create (format/install_names.h).
int classifyIniPlace(const char* file);

// A section or key name the profile functions read back as written: not
// empty, no control character, no ']' in a section, no '=' in a key, and
// not starting with ';' (a comment) or '['.
bool isIniName(const char* name, bool section);
