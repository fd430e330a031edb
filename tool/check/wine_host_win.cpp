// pavo check needs Wine on Linux: on Windows there is nothing to find.
#include "tool/check/wine_host.h"

#include "tool/platform/errors.h"

std::string findOnPath(const std::string&) { return ""; }
int runLogged(const std::vector<std::string>&, const std::string&) { return -1; }
void setEnvironment(const char*, const std::string&) {}
std::string makeWorkFolder() { throw ToolError(EXIT_USAGE, "pavo check runs on Linux with Wine"); }
void removeServerFolder(const std::string&) {}
