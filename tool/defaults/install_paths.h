// The tool's side of the installation's name rules (format/install_names.h):
// why a name is refused, in words, and how long a path gets once installed.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>

// Empty when `path` is a relative path the runtime installs and the
// uninstaller removes; else what is wrong with it. '|' is refused here too:
// package names are code page 1252, where it is never part of another character.
std::string containedPathFault(const std::string& path);
// The same for a single name (no backslash).
std::string fileNameFault(const std::string& name);
// A folder that may start with a path variable or a drive ("#Windows#\Fonts",
// "C:\Tools"); the rest as for a contained path.
std::string absoluteFolderFault(const std::string& folder);

// The length of a package folder text once installed, counted with the
// folders a standard Windows has (C:\Program Files, C:\WINDOWS ...);
// #InstallDir# counts installDirLength.
size_t referenceLength(const std::string& folder, size_t installDirLength);
// The folder a destination kind installs into, counted the same way.
size_t kindFolderLength(uint32_t kind, size_t installDirLength);
// The Start-menu folder a shortcut group names ("#Start Menu#", "#Startup#" or below Programs).
size_t groupFolderLength(const std::string& group);
constexpr size_t DESKTOP_LENGTH = 18;   // C:\WINDOWS\Desktop
// The text of the message for a path over the limit.
// `length` is in the package's bytes: in a UTF-8 package, bytes in UTF-8.
std::string tooLongText(const std::string& path, size_t length, unsigned codePage = 1252);
