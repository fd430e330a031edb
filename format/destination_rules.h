// The folder an installation may go into, as one rule: the tool checks a
// project's default_directory with it, and the runtime is to read /D=, the
// directory page and remembered folders through the same function, so that
// every destination is one the uninstaller can later find and remove.
#pragma once
#include <stddef.h>

enum DestinationFault {
    DESTINATION_PLAIN = 0,
    DESTINATION_EMPTY,
    DESTINATION_RELATIVE,     // "x", "..\x", "\x", "C:x": it would depend on the current folder or drive
    DESTINATION_NAMESPACE,    // "\\?\" or "\\.\" before anything but a drive or UNC\: a device or volume
    DESTINATION_ROOT,         // "C:\", "\\server\share": the uninstaller removes no root
    DESTINATION_ABOVE_ROOT,   // ".." above the drive or share
    DESTINATION_BAD_NAME,     // a level Windows cannot hold as written, or a device name
    DESTINATION_TOO_LONG,     // longer than INSTALL_PATH_LIMIT, or than out
};

// Writes into out (capacity bytes, terminated) the folder Windows would open
// for `folder`: '/' read as '\', the "\\?\" and "\\.\" prefixes dropped
// ("\\?\UNC\s\x" is "\\s\x"), empty, "." and ".." levels resolved, trailing
// dots and spaces of each level and the final backslash dropped. Accepted are
// "X:\a..." and "\\server\share\a..." with at least one level below the drive
// or share, each level one an installation may create (format/install_names.h).
// Returns DESTINATION_PLAIN or the first fault; out is empty on a fault.
int normaliseDestination(const char* folder, char* out, size_t capacity);
