// pavo's command line: the commands, their arguments and options, read into
// one Invocation, with the checks that need no file.
#pragma once
#include <stdint.h>

#include <string>
#include <utility>

#include <CLI/CLI.hpp>

#include "tool/check/check.h"

struct Invocation {
    enum Command { NONE, BUILD, INSPECT, VERIFY, EXTRACT, NEW, CHECK } command = NONE;
    std::string project, output, runtime, uninstaller, metadata;   // build
    unsigned threads = 0;
    uint64_t volumeSize = 0;                  // 0 = one file
    bool previewGiven = false;
    std::pair<uint16_t, uint16_t> preview;    // page, language
    bool quiet = false, silent = false, noUninstaller = false;
    std::string installer;                    // inspect, verify, extract
    bool json = false;
    std::string folder;                       // extract, new
    int language = 0;
    CheckOptions checking;
};

class CommandLine {
public:
    // `self` is the folder pavo runs from, for --version.
    explicit CommandLine(const std::string& self);
    // Reads UTF-8 arguments, program name first. Throws ToolError(EXIT_USAGE)
    // for a word or value this program refuses, CLI::ParseError for CLI11's own
    // refusals and for --help and --version.
    Invocation parse(int argc, char** argv);
    // Prints what a ParseError asks for (help, version, the error) and returns the exit code.
    int exit(const CLI::ParseError& e);

private:
    CLI::App app_;
    Invocation line_;
    std::string preview_;
    CLI::App *build_, *inspect_, *verify_, *extract_, *new_, *check_;
};

// "welcome" or "welcome:1" (page, language); throws ToolError(EXIT_USAGE) otherwise.
std::pair<uint16_t, uint16_t> parsePreview(const std::string& text);
