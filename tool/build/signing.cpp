// The signing command: split, filled in, shown masked, and run without a shell.
#include "tool/build/signing.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "tool/platform/errors.h"

namespace fs = std::filesystem;

namespace {

// Runs an external signing command and checks that it left an output file. signFile has
// signingArguments replace the placeholder words one for one, runs the result, and passes the same
// words through shownCommand for its error messages. shownCommand relies on that one-for-one
// order: it looks up the plan's word at the same index to know which argument was the password.
std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// An option whose value is a secret: -pass, --password, -pin, /p (signtool).
bool namesSecret(const std::string& word) {
    std::string w = lower(word);
    if (w.empty() || (w[0] != '-' && w[0] != '/')) return false;
    size_t start = w.find_first_not_of("-/");
    if (start == std::string::npos) return false;
    std::string name = w.substr(start);
    // "pass" and "secret" match anywhere in the name, "pin" and "p" only as the whole of it:
    // -storepass counts, -path does not.
    return name.find("pass") != std::string::npos || name == "pin" || name == "p" || name.find("secret") != std::string::npos;
}

}  // namespace

std::vector<std::string> signingArguments(const SigningPlan& plan, const std::string& input, const std::string& output) {
    std::vector<std::string> out;
    for (const std::string& w : plan.command) {
        // A placeholder counts only as a whole word: "{input}.bak" is passed on as it stands.
        if (w == "{input}") out.push_back(input);
        else if (w == "{output}") out.push_back(output);
        else if (w == "{password}") {
            const char* value = plan.passwordVariable.empty() ? nullptr : std::getenv(plan.passwordVariable.c_str());
            // A variable that is set but empty is not an error here and gives an empty argument.
            if (!value)
                throw ToolError(EXIT_INPUT, plan.place + ": the signing command takes {password} from $" +
                                                (plan.passwordVariable.empty() ? std::string("(no password_env)")
                                                                               : plan.passwordVariable) +
                                                ", which is not set");
            out.push_back(value);
        } else out.push_back(w);
    }
    return out;
}

std::string shownCommand(const SigningPlan& plan, const std::vector<std::string>& words) {
    std::string shown;
    bool secretNext = false;
    for (size_t i = 0; i < words.size(); ++i) {
        std::string w = words[i];
        bool secret = secretNext || (i < plan.command.size() && plan.command[i] == "{password}");
        size_t eq = w.find('=');
        if (secret) w = "***";
        else if (eq != std::string::npos && namesSecret(w.substr(0, eq))) w = w.substr(0, eq + 1) + "***";
        // Looks at the original word, as w may be masked by now. A masked value does not mask the
        // next one: -p abc in.exe is shown as -p *** in.exe.
        secretNext = !secret && eq == std::string::npos && namesSecret(words[i]);
        // Quotes are for the reader alone, as this text is not run; an empty word shows as ''.
        bool plain = !w.empty() && w.find_first_of(" \t\"'\\") == std::string::npos;
        shown += (shown.empty() ? "" : " ") + (plain ? w : "'" + w + "'");
    }
    return shown;
}

void signFile(const SigningPlan& plan, const std::string& input, const std::string& output) {
    std::vector<std::string> argv = signingArguments(plan, input, output);
    std::error_code ec;
    // An output left from an earlier run would pass the test at the end, so it goes first; a
    // missing one is no error.
    fs::remove(fs::u8path(output), ec);
    int code = runProgram(argv);
    if (code < 0) throw ToolError(EXIT_INPUT, plan.place + ": cannot start the signing command: " + shownCommand(plan, argv));
    if (code != 0)
        throw ToolError(EXIT_OUTPUT, plan.place + ": the signing command failed (exit code " + std::to_string(code) +
                                         "): " + shownCommand(plan, argv));
    if (!fs::is_regular_file(fs::u8path(output), ec))
        throw ToolError(EXIT_OUTPUT, plan.place + ": the signing command wrote no " + output + ": " + shownCommand(plan, argv));
}
