// The host side of pavo check: finding Wine and running its programs with
// their output in a log file. POSIX only; on Windows every call reports that
// Wine is not there.
#pragma once
#include <string>
#include <vector>

// The full path of `name` on PATH, or empty.
std::string findOnPath(const std::string& name);
// Runs argv without a shell, stdin from /dev/null, stdout and stderr appended
// to `log`; the exit code (0-255), or -1 when it could not start.
int runLogged(const std::vector<std::string>& argv, const std::string& log);
// Sets (or with an empty value removes) a variable of the environment the
// programs started here inherit.
void setEnvironment(const char* name, const std::string& value);
// A new private folder below the system's temporary folder.
std::string makeWorkFolder();
// Removes the folder the Wine server of `prefix` kept its socket in (below
// the temporary folder, named by the prefix's device and inode), once the
// server has ended; other prefixes' folders stay.
void removeServerFolder(const std::string& prefix);
