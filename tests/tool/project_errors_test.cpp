// Bad project files: each gets its own message with file, line and key, its
// own exit code, and leaves no output behind.
#include <gtest/gtest.h>

#include "tool/errors.h"
#include "tool/file_util.h"
#include "tool_test_support.h"

namespace {

// A table of faulty projects drives one test: for each row a small folder is prepared, the tool is
// run on the row's text, and its exit code, its message and the absence of output files are
// checked. Rows stay independent because the folder is removed after each run. Two further tests
// look at output alone, one with a path that cannot be created and one with AtomicOutput objects
// that go out of scope without a commit.
struct BadProject {
    // Shown in failure messages, and also compared by the test to recognise the "missing runtime"
    // row, so renaming that row changes how it is run.
    const char* name;
    // Not owned: the text must outlive the table, which holds for literals and for the static
    // strings in badProjects.
    const char* toml;
    int code;
    std::vector<std::string> says;    // fragments of the message
};

// Longer than the 259 that the path message is expected to name.
const std::string LONG_NAME(300, 'x');

std::vector<BadProject> badProjects() {
    // These texts are static because the rows keep only pointers into them, which would dangle
    // once the function returned.
    static const std::string tooLongDisk = "[product]\nname = \"P\"\n[[language]]\n[language.texts.messages]\n28 = \"" +
                                           std::string(300, 'd') + "\"\n";
    static const std::string tooLongPath = "[product]\nname = \"P\"\n[[files]]\nsource = \"a.txt\"\ndestination = \"" +
                                           LONG_NAME + "\"\n";
    static std::string seventeen = "[product]\nname = \"P\"\n";
    // The string survives between calls, so the loop must run only once. It starts with 21
    // characters, below 30, and a single added language already brings it to 46. Seventeen
    // languages are one more than the 16 the message allows.
    if (seventeen.size() < 30)
        for (int i = 0; i < 17; ++i) seventeen += "[[language]]\nname = \"L" + std::to_string(i) + "\"\n";
    return {
        {"not TOML", "[product\nname = \"P\"\n", EXIT_SYNTAX, {"bad.toml:1"}},
        {"unknown top-level key", "[product]\nname = \"P\"\n\ncolour = 3\n", EXIT_PROJECT,
         {"bad.toml:4", "product.colour", "unknown key"}},
        {"unknown nested key", "[product]\nname = \"P\"\n[appearance]\nmode = \"windowed\"\nwidht = 500\n", EXIT_PROJECT,
         {"bad.toml:5", "appearance.widht", "unknown key"}},
        {"unknown table", "[product]\nname = \"P\"\n[produkt]\nname = \"Q\"\n", EXIT_PROJECT, {"bad.toml:3", "produkt"}},
        {"wrong type", "[product]\nname = 5\n", EXIT_PROJECT, {"bad.toml:2", "product.name", "must be a string"}},
        {"no product name", "[product]\ntitle = \"T\"\n", EXIT_PROJECT, {"product", "needs a name"}},
        {"no product table", "[options]\nsilent = true\n", EXIT_PROJECT, {"[product]"}},
        {"integer out of range", "[product]\nname = \"P\"\n[appearance]\nwidth = 20\n", EXIT_PROJECT,
         {"bad.toml:4", "appearance.width", "between 320"}},
        {"bad choice", "[product]\nname = \"P\"\n[appearance]\nmode = \"fullscreen\"\n", EXIT_PROJECT,
         {"bad.toml:4", "appearance.mode", "full-screen"}},
        {"bad colour", "[product]\nname = \"P\"\n[appearance]\ncolour = \"blue\"\n", EXIT_PROJECT,
         {"bad.toml:4", "appearance.colour", "#RRGGBB"}},
        {"missing licence file", "[product]\nname = \"P\"\n[[language]]\nlicence_file = \"nope.txt\"\n", EXIT_INPUT,
         {"bad.toml:4", "language[0].licence_file", "nope.txt", "not found"}},
        {"glob matches nothing", "[product]\nname = \"P\"\n[[files]]\nsource = \"*.nothing\"\n", EXIT_INPUT,
         {"bad.toml:3", "files[0]", "matches no file"}},
        {"unknown flag", "[product]\nname = \"P\"\n[[files]]\nsource = \"a.txt\"\nflags = [\"sharde\"]\n", EXIT_PROJECT,
         {"bad.toml:5", "files[0].flags", "sharde", "shared"}},
        {"shared inside the installation folder", "[product]\nname = \"P\"\n[[files]]\nsource = \"a.txt\"\nflags = [\"shared\"]\n",
         EXIT_PROJECT, {"files[0].flags", "outside the installation folder"}},
        {"unknown page", "[product]\nname = \"P\"\n[options]\npages = [\"welcome\", \"lisence\"]\n", EXIT_PROJECT,
         {"bad.toml:4", "options.pages", "lisence"}},
        {"text index beyond its group", "[product]\nname = \"P\"\n[[language]]\n[language.texts.buttons]\n7 = \"Help\"\n",
         EXIT_LIMIT, {"bad.toml:5", "buttons", "0 to 6"}},
        {"text too long for its buffer", tooLongDisk.c_str(), EXIT_LIMIT, {"texts.messages.28", "189"}},
        {"wrong format conversion", "[product]\nname = \"P\"\n[[language]]\n[language.texts.confirmation]\n3 = \"into %d\"\n",
         EXIT_LIMIT, {"texts.confirmation.3", "%s"}},
        {"character outside the code page", "[product]\nname = \"Pavo \u2713\"\n", EXIT_LIMIT,
         {"bad.toml:2", "product.name", "U+2713"}},
        {"path too long", tooLongPath.c_str(), EXIT_LIMIT, {"bad.toml:5", "files[0].destination", "259"}},
        {"too many languages", seventeen.c_str(), EXIT_LIMIT, {"language", "at most 16"}},
        {"installed twice", "[product]\nname = \"P\"\n[[files]]\nsource = \"a.txt\"\n[[files]]\nsource = \"sub/A.TXT\"\n",
         EXIT_PROJECT, {"bad.toml:5", "files[1]", "installed twice", "files[0]"}},
        {"shortcut on a glob of many files", "[product]\nname = \"P\"\n[[files]]\nsource = \"*.txt\"\nshortcut = { name = \"S\" }\n",
         EXIT_PROJECT, {"files[0]", "exactly one file"}},
        {"check-version without a version resource",
         "[product]\nname = \"P\"\n[[files]]\nsource = \"a.txt\"\nflags = [\"check-version\"]\n", EXIT_PROJECT,
         {"files[0]", "no version resource"}},
        {"custom kind without folder", "[product]\nname = \"P\"\n[[files]]\nsource = \"a.txt\"\nkind = \"custom\"\n",
         EXIT_PROJECT, {"bad.toml:5", "files[0].kind", "needs a folder"}},
        {"missing runtime", "[product]\nname = \"P\"\n[build]\nruntime = \"no-runtime.exe\"\n", EXIT_INPUT,
         {"bad.toml:4", "build.runtime", "not found"}},
    };
}

}  // namespace

TEST(BadProjects, EachHasItsOwnMessageAndExitCodeAndLeavesNoOutput) {
    for (const BadProject& c : badProjects()) {
        fs::path dir = scratchFolder() / "case";
        fs::create_directories(dir);
        // The files serve several rows: two .txt files here make "*.txt" match more than one, and
        // sub/A.TXT differs from a.txt only in case and folder.
        writeFile(dir / "a.txt", "a");
        writeFile(dir / "b.txt", "b");
        writeFile(dir / "sub/A.TXT", "A");
        writeFile(dir / "bad.toml", c.toml);
        fs::path runtime = fakeRuntime(dir);
        // The row about the missing runtime must run without the option, so that the runtime named
        // in the project is the one looked for.
        std::string runtimeArg = std::string(c.name) == "missing runtime" ? "" : " --runtime " + quoted(runtime);
        RunResult r = runPavo("build " + quoted(dir / "bad.toml") + runtimeArg + " -o " + quoted(dir / "out/setup.exe"), dir);
        // The checks record failures without leaving the loop, so one bad row does not hide the
        // others and its folder is still removed.
        EXPECT_EQ(c.code, r.code) << c.name << ": " << r.err;
        // Every fragment must occur, in whatever order; the rest of the wording is free to change.
        for (const std::string& fragment : c.says)
            EXPECT_NE(std::string::npos, r.err.find(fragment)) << c.name << ": \"" << fragment << "\" not in: " << r.err;
        EXPECT_FALSE(fs::exists(dir / "out/setup.exe")) << c.name;
        // The two suffixed names next to the installer must be gone as well, not just the
        // installer itself.
        EXPECT_FALSE(fs::exists(dir / "out/setup.exe.pavo-tmp")) << c.name;
        EXPECT_FALSE(fs::exists(dir / "out/setup.exe.pavo-data")) << c.name;
        // The next row uses the same folder name and must not find files left by this one.
        fs::remove_all(dir);
    }
}

TEST(BadProjects, UnwritableOutputIsAnOutputError) {
    fs::path dir = scratchFolder();
    writeFile(dir / "p.toml", "[product]\nname = \"P\"\n");
    // A plain file stands where the output path needs a folder, so creating the output fails
    // whatever rights the user running the test has.
    writeFile(dir / "blocker", "a file where a folder should be");
    RunResult r = runPavo("build " + quoted(dir / "p.toml") + " --runtime " + quoted(fakeRuntime(dir)) + " -o " +
                              quoted(dir / "blocker/setup.exe"), dir);
    EXPECT_EQ(EXIT_OUTPUT, r.code) << r.err;
}

TEST(AtomicOutput, AnUncommittedOutputLeavesNothing) {
    fs::path dir = scratchFolder();
    {
        // The inner scope ends the object's life before the folder is examined, so the check sees
        // what its destructor leaves behind.
        AtomicOutput out((dir / "setup.exe").string());
        out.write(Bytes(1000, 1));
    }
    // An empty folder rules out leftovers under any name, which requires that the folder was empty
    // at the start.
    EXPECT_TRUE(fs::is_empty(dir));
    writeFile(dir / "setup.exe", "old");
    {
        AtomicOutput out((dir / "setup.exe").string());
        // The new data differs from "old" in both length and content, so even a partial overwrite
        // would show.
        out.write(Bytes(10, 2));
    }
    EXPECT_EQ("old", readText(dir / "setup.exe"));   // a failed build keeps the previous installer
}
