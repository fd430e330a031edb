// The names an installation may create, in one place: the packaging tool
// refuses a project that breaks them, the runtime treats a package that does
// as damaged, and the uninstaller's log reader refuses such a log. What one
// accepts the others accept, so an installed product can always be removed.
#pragma once
#include <stddef.h>

// Characters of a full path, without the terminator.
constexpr size_t INSTALL_PATH_LIMIT = 259;

// One component of a path: not empty; no control character, '\', '/', ':',
// '*', '?', '"', '<' or '>'; no trailing dot or space (Windows drops them, so
// the file would get another name); not a device name (CON, PRN, AUX, NUL,
// COM0-9, LPT0-9, CONIN$, CONOUT$, with or without an extension). Every
// refused character lies below 0x40, so none is the second byte of a
// double-byte character: folders the system names pass in any code page.
bool isInstallComponent(const char* at, size_t length);

// A relative path of such components joined by single backslashes, so it stays
// inside the folder it is appended to. A final backslash (a folder item) is
// allowed when finalSeparator says so.
bool isContainedPath(const char* path, bool finalSeparator);

// A single component, or an empty text when allowEmpty.
bool isPlainFileName(const char* name, bool allowEmpty);

// Whether the runtime installs an item under `name`: below the destination a
// contained path (empty for the destination's own folder item), elsewhere the
// last component a plain name. verify and extract refuse what this refuses.
bool isInstalledItemName(const char* name, bool belowDestination, bool folderItem);
