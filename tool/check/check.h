// pavo check: a setup installed unattended in a throw-away Wine prefix, its
// software-list entry compared with the package's own records, removed by
// its quiet uninstall command, and every leftover and difference reported.
#pragma once
#include <ostream>
#include <string>

// Exit codes beside the tool's own: the setup did not pass, or there is no Wine to run it.
constexpr int EXIT_CHECK_FAILED = 10;
constexpr int EXIT_NO_WINE = 11;

struct CheckOptions {
    std::string setup;
    std::string jsonFile;        // the report as JSON, when not empty
    std::string scope = "machine";   // machine or user
    std::string arch = "x86";        // x86, or x64 for a 64-bit prefix
    bool keep = false;           // keep the prefix and print its path
};

// 0 when the installation matched its package and the uninstall left
// nothing, EXIT_CHECK_FAILED otherwise; the report goes to `out`.
int runCheck(const CheckOptions& options, std::ostream& out);
