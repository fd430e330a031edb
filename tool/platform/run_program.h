// Programs started with an argument vector, never through a shell.
#pragma once
#include <string>
#include <vector>

// Splits a command line into words: spaces separate, '...' and "..." quote,
// a backslash escapes the next character outside single quotes. Nothing is
// expanded. False, with a reason, on an unclosed quote.
bool splitCommandLine(const std::string& text, std::vector<std::string>& words, std::string& why);

// Runs argv without a shell and waits; the exit code, or -1 when it could not start.
int runProgram(const std::vector<std::string>& argv);
