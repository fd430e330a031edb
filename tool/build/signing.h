// Signing: the packager's command, run on the uninstaller before it is
// carried and on the finished setup.exe. The command's words are arguments as
// they stand; the paths replace the words {input} and {output} whole, so a
// path with spaces or shell characters cannot change the command, and no
// shell ever runs.
#pragma once
#include <string>
#include <vector>

#include "tool/platform/run_program.h"
#include "tool/project/project.h"

// The command with its placeholders filled in; {password} comes from the
// environment variable the plan names.
std::vector<std::string> signingArguments(const SigningPlan& plan, const std::string& input, const std::string& output);
// The words as they may be shown: the password, and the word after any
// option that names a password or pin, as "***".
std::string shownCommand(const SigningPlan& plan, const std::vector<std::string>& words);

// Runs the command on input, writing output; throws ToolError naming the
// (masked) command when it cannot start, fails or writes no output.
void signFile(const SigningPlan& plan, const std::string& input, const std::string& output);
