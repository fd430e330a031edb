// The signing command: split without a shell, filled in word by word, shown
// with its secrets masked, and run on the uninstaller and setup.exe; a
// command that fails leaves no installer behind.
#include <gtest/gtest.h>

#include "tool/build/build.h"
#include "tool/inspect/commands.h"
#include "tool/platform/errors.h"
#include "tool/project/project.h"
#include "tool/build/signing.h"
#include "tool_test_support.h"

namespace {

// Quotes and backslashes group characters as in a shell, but nothing is expanded: $(, backquotes,
// ;, | and & come out as ordinary characters. Quotes may also open in the middle of a word, so
// n="x y" is the single word n=x y.
TEST(Signing, SplitsLikeAShellWithoutExpanding) {
    struct Case { const char* text; std::vector<std::string> words; };
    const Case cases[] = {
        {"tool sign -in {input}", {"tool", "sign", "-in", "{input}"}},
        {"  a   b\t c ", {"a", "b", "c"}},
        {"a 'b c' \"d e\"", {"a", "b c", "d e"}},
        {"$(rm -rf /) `x` ;|&", {"$(rm", "-rf", "/)", "`x`", ";|&"}},
        {"a\\ b 'c\\d' \"e\\\"f\"", {"a b", "c\\d", "e\"f"}},
        {"n=\"x y\"", {"n=x y"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        // Fresh for each row, so the comparison cannot be upset by words left from the row before.
        std::vector<std::string> words;
        std::string why;
        EXPECT_TRUE(splitCommandLine(c.text, words, why)) << c.text;
        EXPECT_EQ(c.words, words) << c.text;
    }
    std::vector<std::string> words;
    std::string why;
    // A quote left open is refused with false and a reason, not closed silently at the end of the
    // line.
    EXPECT_FALSE(splitCommandLine("sign 'unclosed", words, why));
    EXPECT_NE(why.find("unclosed"), std::string::npos);
}

// A placeholder is replaced where it is the whole word: {input} becomes the path, while
// -in={input} stays as written. A path with blanks, $( or ; therefore remains one argument.
TEST(Signing, PathsAreWholeWordsAndSecretsAreMasked) {
    SigningPlan plan;
    plan.command = {"signer", "-pass", "hunter2", "--password=hunter2", "-key", "k.pem", "{password}", "-in",
                    "{input}", "-out", "{output}", "-in={input}"};
    plan.passwordVariable = "PAVO_SIGNING_TEST_PASSWORD";
    // The last argument makes setenv replace a value inherited from the environment, so the
    // expected word does not depend on the machine.
    setenv("PAVO_SIGNING_TEST_PASSWORD", "s3cret", 1);
    std::vector<std::string> argv = signingArguments(plan, "/tmp/a b/$(x).exe", "/tmp/o;ut.exe");
    std::vector<std::string> expected = {"signer", "-pass", "hunter2", "--password=hunter2", "-key", "k.pem", "s3cret",
                                         "-in", "/tmp/a b/$(x).exe", "-out", "/tmp/o;ut.exe", "-in={input}"};
    EXPECT_EQ(expected, argv);
    // Masking covers a password after -pass, one joined to --password=, and the value that came
    // from the variable. The word after -key stays readable, and a path that a shell would split
    // is shown in single quotes.
    std::string shown = shownCommand(plan, argv);
    EXPECT_EQ(shown.find("hunter2"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("s3cret"), std::string::npos) << shown;
    EXPECT_NE(shown.find("-key k.pem"), std::string::npos) << shown;
    EXPECT_NE(shown.find("'/tmp/a b/$(x).exe'"), std::string::npos) << shown;
    // Must come before the last check, which needs the variable to be absent; it would otherwise
    // also stay set for later tests in this process.
    unsetenv("PAVO_SIGNING_TEST_PASSWORD");
    EXPECT_THROW(signingArguments(plan, "a", "b"), ToolError);   // {password} without its variable
}

// A stand-in signer: a script that copies its input (and marks a setup at its
// end, where a signature would go), with its arguments exactly as pavo passed
// them logged beside it.
fs::path fakeSigner(const fs::path& dir, bool fails) {
    fs::path script = dir / "sign tool.sh";
    // $2 and $4 are the input and output because writeProject passes -in, {input}, -out, {output}
    // in that order. The log is opened with >>, so the uninstaller's and the setup's calls end up
    // in one file.
    writeFile(script, std::string("#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/arguments.txt\"\n") +
                          (fails ? "exit 3\n"
                                 : "cp \"$2\" \"$4\" || exit 1\ncase \"$2\" in *uninstaller*) ;; *) printf SIGNED >> \"$4\";; esac\n"));
    // A file written through ofstream has no execute permission, and the script could not be
    // started without it.
    fs::permissions(script, fs::perms::owner_all);
    return script;
}

// `extra` lands inside the TOML array right after "{output}", so it must start with its own comma.
// The signer's path goes unescaped into a double-quoted TOML string and must hold no quote or
// backslash.
void writeProject(const fs::path& dir, const fs::path& signer, const std::string& extra = "") {
    writeFile(dir / "app" / "a.txt", "a");
    writeFile(dir / "pavo.toml", "[product]\nname = \"Signed\"\n[[files]]\nsource = \"app/a.txt\"\n"
                                 "[signing]\ncommand = [\"" + signer.string() + "\", \"-in\", \"{input}\", \"-out\", \"{output}\"" +
                                 extra + "]\n");
}

TEST(Signing, SignsTheUninstallerAndTheSetup) {
    // The folder's ;, $( and blanks would break the command if it went through a shell or were
    // split again.
    fs::path dir = scratchFolder() / "a folder; with $(spaces)";
    fs::create_directories(dir);
    writeProject(dir, fakeSigner(dir, false));
    BuildOptions o;
    o.output = (dir / "out" / "set up.exe").string();
    o.runtime = fakeRuntime(dir).string();
    o.uninstaller = fakeUninstaller(dir).string();
    buildInstaller(readProject((dir / "pavo.toml").string()), o);
    Bytes setup = readBytes(dir / "out" / "set up.exe");
    // Stops the test on a shorter file, where end() - 6 would point before the first byte.
    ASSERT_GE(setup.size(), 6u);
    EXPECT_EQ("SIGNED", std::string(setup.end() - 6, setup.end()));
    // The uninstaller was signed before it was carried, then the setup.
    std::string arguments = readText(dir / "arguments.txt");
    // The script logs one argument per line, so the newline shows that the path ends there. The
    // test's own file is uninst.exe; the logged name belongs to a copy the build makes.
    EXPECT_NE(std::string::npos, arguments.find("uninstaller.exe\n")) << arguments;
    EXPECT_EQ(std::string::npos, arguments.find("{input}"));
    // The setup is signed under a temporary name beside the output, and that name must be gone
    // once the build succeeds.
    EXPECT_NE(std::string::npos, arguments.find("set up.exe.pavo-tmp\n"));
    EXPECT_FALSE(fs::exists(dir / "out" / "set up.exe.pavo-tmp"));
}

TEST(Signing, AFailingCommandLeavesNoInstaller) {
    fs::path dir = scratchFolder();
    writeProject(dir, fakeSigner(dir, true), ", \"-pass\", \"hunter2\"");
    BuildOptions o;
    o.output = (dir / "setup.exe").string();
    o.runtime = fakeRuntime(dir).string();
    // With no uninstaller to sign, the setup's signing is the call that fails.
    o.noUninstaller = true;
    try {
        buildInstaller(readProject((dir / "pavo.toml").string()), o);
        FAIL() << "the build went on";
    } catch (const ToolError& e) {
        // The message has to carry the signer's exit code, 3, but not the password that was among
        // its arguments.
        std::string message = e.what();
        EXPECT_NE(message.find("exit code 3"), std::string::npos) << message;
        EXPECT_EQ(message.find("hunter2"), std::string::npos) << message;
    }
    EXPECT_FALSE(fs::exists(dir / "setup.exe"));
    EXPECT_FALSE(fs::exists(dir / "setup.exe.pavo-tmp"));
    // Here the command is one string instead of an array. It is refused while the project is read,
    // before anything is built.
    writeFile(dir / "pavo.toml", "[product]\nname = \"S\"\n[signing]\ncommand = \"sign {input}\"\n");
    EXPECT_THROW(readProject((dir / "pavo.toml").string()), ToolError);   // no {output}
}

}  // namespace
