// pavo check: the run in a prefix of its own, and what it finds.
#include "tool/check/check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tool/check/snapshot.h"
#include "tool/check/wine_host.h"
#include "tool/inspect/commands.h"
#include "tool/platform/errors.h"

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

// Installs a setup quietly in a throwaway Wine prefix, removes it again, and reports where the
// result departs from the package's own records. runCheck drives it in a fixed order: read the
// package, boot the prefix, take a snapshot, install, take another, compare, then run the quiet
// uninstall and compare with the first snapshot. Prefix owns the folders and the Wine server and
// cleans up in its destructor. Findings gather in one Report, and the check passes when its list
// of problems is empty.
const char UNINSTALL_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// Where a 32-bit program's machine-wide entry lands in a 64-bit prefix. runCheck turns to it when
// the plain key is missing.
const char UNINSTALL_KEY_32[] = "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// The drive the setup is started from: the work folder, outside drive C, so
// the check's own files are never part of what it compares.
const char MEDIA[] = "P:\\";
const char PENDING_KEY[] = "HKLM\\System\\CurrentControlSet\\Control\\Session Manager";

// What Wine itself changes in any session, whatever runs: not the setup's doing.
const std::vector<std::string> WINE_NOISE = {
    "hklm\\system\\currentcontrolset\\control\\session manager\\environment",
    "hklm\\software\\microsoft\\windows nt\\currentversion\\perflib",
    "hklm\\hardware",
    "hklm\\system\\currentcontrolset\\control\\class\\",
    "hkcu\\software\\wine",
    "hklm\\software\\wine",
    "hkcu\\volatile environment",
};

// A file that is missing or cannot be opened reads as empty text. Prefix::run and readRunLog build
// on that: no code file becomes -1, no log becomes present == false.
std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw ToolError(EXIT_OUTPUT, "cannot write " + file.string());
}

// substr stops at the end of a short text, so a text shorter than the prefix simply compares
// unequal.
bool startsWithNoCase(const std::string& text, const std::string& prefix) {
    return lowerAscii(text.substr(0, prefix.size())) == lowerAscii(prefix);
}

// Stops at three characters so that a drive root keeps its backslash: "C:\App\" becomes "C:\App",
// but "C:\" stays.
std::string stripBackslash(std::string s) {
    while (s.size() > 3 && s.back() == '\\') s.pop_back();
    return s;
}

// The package's own account of its software-list entry and items.
struct Expected {
    std::string productName;
    bool entry = false;
    std::string defaultDirectory;
    std::vector<std::pair<std::string, json>> values;   // softwareList as inspect names them
    // Set against the number of outcome lines in the setup's log.
    size_t items = 0;
};

// Takes the first language block as the one to compare with. at() throws when there is none, so
// runCheck tests for that before it calls this.
Expected expectedFrom(const json& package) {
    Expected e;
    const json& language = package.at("languages").at(0);
    e.productName = language.value("productName", "");
    e.defaultDirectory = language.value("defaultDirectory", "");
    for (const json& o : language.value("options", json::array()))
        if (o == "uninstall-entry") e.entry = true;
    e.items = language.value("items", json::array()).size();
    if (package.contains("softwareList"))
        for (auto& [name, v] : package["softwareList"].items()) e.values.push_back({name, v});
    return e;
}

// A prefix of its own: its server stopped and its folder removed however the check ends.
class Prefix {
public:
    // The commands run later are given no environment of their own, so these settings must be in
    // place before the first of them starts. The prefix folder is left for wineboot to make; here
    // just the work and media folders come into being.
    Prefix(const std::string& arch, bool keep) : keep_(keep) {
        work_ = fs::u8path(makeWorkFolder());
        path_ = work_ / "prefix";
        media_ = work_ / "media";
        fs::create_directories(media_);
        log_ = (work_ / "wine.log").string();
        setEnvironment("WINEPREFIX", path_.string());
        setEnvironment("WINEARCH", arch == "x64" ? "win64" : "win32");
        setEnvironment("WINEDEBUG", "-all");
        // "=d" disables these modules. The first two would bring up offers to install Mono and
        // Gecko, and the other two reach out to the host's menus and browser.
        setEnvironment("WINEDLLOVERRIDES", "mscoree,mshtml,winemenubuilder.exe,winebrowser.exe=d");
        // A fixed locale and time zone keep the host's own settings from colouring the result.
        setEnvironment("LANG", "C.UTF-8");
        setEnvironment("LC_ALL", "C.UTF-8");
        setEnvironment("TZ", "UTC");
        // A /Q run makes no window: no display is needed, and none of the user's is used.
        setEnvironment("DISPLAY", "");
        setEnvironment("WAYLAND_DISPLAY", "");
    }
    // The order matters: the server is told to stop, then waited for, and only then do its folders
    // go, since a live server could still write into them. The error code keeps remove_all from
    // throwing inside a destructor. With keep_ set the whole work folder stays, log and media
    // included.
    ~Prefix() {
        runLogged({"wineserver", "-k"}, log_);
        runLogged({"wineserver", "-w"}, log_);
        removeServerFolder(path_.string());
        std::error_code ec;
        if (!keep_) fs::remove_all(work_, ec);
    }
    Prefix(const Prefix&) = delete;
    Prefix& operator=(const Prefix&) = delete;

    // The server must be idle before the links and drives are changed under it. The empty cmd run
    // afterwards starts Wine once with the new drives, so what such a start writes is already
    // there when runCheck takes its first snapshot.
    void boot() {
        if (runLogged({"wineboot", "-i"}, log_) != 0) throw ToolError(EXIT_NO_WINE, "wineboot could not make a prefix (see " + log_ + ")");
        settle();
        cutFromHost();
        settle({"wine", "cmd", "/c", "exit"});
    }
    // Runs a command line exactly as written, through a batch file on the
    // media drive; waits for every process of the prefix to end; the exit code.
    int run(const std::string& name, const std::string& commandLine) {
        std::string bat = "@" + commandLine + "\r\n@echo %ERRORLEVEL%> " + MEDIA + name + ".code\r\n";
        writeText(media_ / (name + ".bat"), bat);
        // A code file from an earlier run of the same name would be read as this run's result.
        fs::remove(media_ / (name + ".code"));
        runLogged({"wine", "cmd", "/c", std::string(MEDIA) + name + ".bat"}, log_);
        // A setup or uninstaller may hand its work to another process and return early, so the end
        // of cmd is not the end of the run.
        runLogged({"wineserver", "-w"}, log_);
        std::string code = readText(media_ / (name + ".code"));
        try {
            // Empty or non-numeric text makes stoi throw, and -1 then stands for a run that left
            // no exit code.
            return std::stoi(code);
        } catch (const std::exception&) {
            return -1;
        }
    }
    // The restart Windows would make: pending renames and RunOnce carried out.
    void restart() { settle({"wine", "wineboot", "-r"}); }
    const fs::path& path() const { return path_; }
    const fs::path& media() const { return media_; }
    const fs::path& work() const { return work_; }

private:
    // wineserver -w returns once the server has ended, and the server writes the registry to disk
    // when it ends. Without the wait a snapshot could see old registry files.
    void settle(const std::vector<std::string>& command = {}) {
        if (!command.empty()) runLogged(command, log_);
        runLogged({"wineserver", "-w"}, log_);
    }
    // The user folders Wine links into the host's home become real folders,
    // drive Z: (the host's root) goes, and P: is the media folder.
    void cutFromHost() {
        fs::path users = path_ / "drive_c" / "users";
        // Links are gathered first and replaced afterwards, so the tree does not change under the
        // iterator. The iterator does not follow directory links, so the host's folders are not
        // walked.
        std::vector<fs::path> links;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(users, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_symlink(ec)) links.push_back(it->path());
        for (const fs::path& l : links) {
            // Removes the link itself and leaves the host folder it points to alone.
            fs::remove(l);
            fs::create_directories(l);
        }
        // A second walk confirms the result, and a link still found stops the check before the
        // setup has run.
        for (fs::recursive_directory_iterator it(users, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_symlink(ec)) throw ToolError(EXIT_INTERNAL, "a link to the host is left: " + it->path().string());
        fs::path devices = path_ / "dosdevices";
        // A missing z: is no error, whereas failing to make p: below throws, as the setup could
        // not be started without it.
        fs::remove(devices / "z:", ec);
        fs::create_directory_symlink(media_, devices / "p:");
    }

    // path_ and media_ lie inside work_, so removing work_ removes them too.
    fs::path work_, path_, media_;
    std::string log_;
    bool keep_;
};

// problems is copied into j near the end of runCheck, so a problem added after that point would be
// missing from the JSON.
struct Report {
    json j;
    std::vector<std::string> problems;
    void problem(const std::string& text) { problems.push_back(text); }
};

json changesJson(const std::vector<Change>& changes) {
    json a = json::array();
    for (const Change& c : changes) {
        json one = {{"kind", c.kind}, {"what", c.what}, {"path", c.path}};
        if (!c.detail.empty()) one["detail"] = c.detail;
        a.push_back(one);
    }
    return a;
}

// The log's facts: the destination and every item's path by its outcome.
struct RunLog {
    std::string destination;
    std::vector<std::string> items;     // installed, updated, kept or made
    std::vector<std::string> missed;    // outcome: path, for items the setup did not put in place
    size_t outcomes = 0;                // lines naming an item, whatever became of it
    bool present = false;
};

RunLog readRunLog(const std::string& text) {
    RunLog log;
    // Tells a missing or empty log from one that names no items; runCheck reports the two
    // differently.
    log.present = !text.empty();
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // getline splits at the line feed and leaves the carriage return of a Windows line ending,
        // which would otherwise become part of the path.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // 13 is the length of "destination: ". If the line occurs more than once, the last one
        // counts.
        if (line.compare(0, 13, "destination: ") == 0) log.destination = stripBackslash(line.substr(13));
        // Outcomes are matched at the start of the line, so "not installed: " is not taken for
        // "installed: " and a line counts at most once.
        for (const char* outcome : {"installed: ", "updated: ", "kept existing: ", "folder: "})
            if (line.compare(0, strlen(outcome), outcome) == 0) {
                log.items.push_back(stripBackslash(line.substr(strlen(outcome))));
                ++log.outcomes;
            }
        for (const char* outcome : {"not installed: ", "access denied: ", "replaced at the restart: "})
            if (line.compare(0, strlen(outcome), outcome) == 0) {
                // Keeps the whole line, not just the path, because the problem text built from it
                // must show the outcome.
                log.missed.push_back(line);
                ++log.outcomes;
            }
    }
    return log;
}

// The default folder with the path variables a setup expands for it.
std::string expandDefault(const std::string& folder, const Snapshot& s) {
    // Prefers the folder the prefix's own registry names; a missing or empty value gives the
    // fallback.
    auto value = [&s](const char* name, const char* fallback) {
        const RegistryValue* v = findValue(s, "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion", name);
        std::string t = v ? registryText(v->data) : "";
        return t.empty() ? std::string(fallback) : t;
    };
    const std::pair<const char*, std::string> variables[] = {
        {"#Program Files#", value("ProgramFilesDir", "C:\\Program Files")},
        {"#ProgramFiles#", value("ProgramFilesDir", "C:\\Program Files")},
        {"#CommonFiles#", value("CommonFilesDir", "C:\\Program Files\\Common Files")},
        {"#Windows#", "C:\\windows"},
    };
    for (const auto& [name, text] : variables)
        if (startsWithNoCase(folder, name)) return text + folder.substr(strlen(name));
    return "";
}

bool insideFolder(const std::string& path, const std::string& folder) {
    if (folder.empty()) return false;
    // The added backslash keeps a sibling out: "C:\App2\x" does not begin with "c:\app\". The test
    // below also accepts the folder itself.
    std::string f = lowerAscii(stripBackslash(folder)) + "\\";
    std::string p = lowerAscii(path);
    return p == f.substr(0, f.size() - 1) || p.compare(0, f.size(), f) == 0;
}

std::string dataText(const RegistryValue* v) {
    if (!v) return "";
    std::string t = registryText(v->data);
    // When registryText gives nothing, data without a leading quote is returned raw, so a number
    // can be compared as its dword: text, while an empty quoted string stays empty.
    return t.empty() && v->data.compare(0, 1, "\"") != 0 ? v->data : t;
}

// Compares the entry the setup made with what the package's records say.
void checkEntry(const Expected& e, const Snapshot& after, const std::string& key, const std::string& destination,
                Report& r) {
    json entry;
    entry["key"] = key;
    // Read ahead of the comparisons because other values may be described as this command plus
    // something more.
    std::string uninstall = dataText(findValue(after, key, "UninstallString"));
    // Puts the value found into the JSON whether or not it matches, null when it is missing, and
    // adds a problem when it is missing or differs.
    auto expect = [&](const std::string& name, const std::string& wanted) {
        const RegistryValue* v = findValue(after, key, name);
        entry["values"][name] = v ? json(dataText(v)) : json(nullptr);
        if (!v) r.problem("the software-list entry has no " + name + " (the package says \"" + wanted + "\")");
        else if (dataText(v) != wanted)
            r.problem("the software-list entry's " + name + " is \"" + dataText(v) + "\", the package says \"" + wanted + "\"");
    };
    expect("DisplayName", e.productName);
    for (const auto& [name, v] : e.values) {
        if (name == "EstimatedSize") {
            // The size is tested for presence alone; its number is not compared.
            if (!findValue(after, key, name)) r.problem("the software-list entry has no EstimatedSize");
            continue;
        }
        if (v.is_number()) {
            char hex[20];
            // Brings the package's number into the form the snapshot holds: 1 becomes
            // "dword:00000001".
            snprintf(hex, sizeof hex, "dword:%08x", unsigned(v.get<uint32_t>()));
            expect(name, hex);
            continue;
        }
        std::string text = v.get<std::string>();
        const std::string command = "(the uninstall command)";
        // The package's text has a placeholder for the command, so the entry's own UninstallString
        // takes its place: the placeholder followed by " /Q" becomes that string followed by "
        // /Q".
        if (text.compare(0, command.size(), command) == 0) text = uninstall + text.substr(command.size());
        size_t at = text.find("#InstallDir#");
        // 12 is the length of "#InstallDir#", and the first occurrence is the one replaced, by the
        // destination the log names.
        if (at != std::string::npos) text.replace(at, 12, destination);
        expect(name, text);
    }
    r.j["entry"] = entry;
}

// The uninstall command's program: the quoted or first word.
std::string commandProgram(const std::string& command) {
    if (!command.empty() && command[0] == '"') {
        size_t end = command.find('"', 1);
        return command.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    }
    return command.substr(0, command.find(' '));
}

bool fileInSnapshot(const Snapshot& s, const std::string& path) {
    // The snapshot's files are looked up by lower-case path, so the path is lowered first. A
    // folder of that name does not count as the file.
    auto it = s.files.find(lowerAscii(path));
    return it != s.files.end() && !it->second.folder;
}

}  // namespace

// Bad options, an unreadable package and a missing Wine are thrown before the prefix exists. From
// then on a mismatch is collected in the report and the check goes on, so one run can show several
// problems.
int runCheck(const CheckOptions& o, std::ostream& out) {
    if (o.scope != "machine" && o.scope != "user") throw ToolError(EXIT_USAGE, "--scope is machine or user");
    if (o.arch != "x86" && o.arch != "x64") throw ToolError(EXIT_USAGE, "--arch is x86 or x64");
    json package = inspectJson(o.setup);
    // A damaged setup may hold no language block, and then there is nothing to compare.
    if (!package.contains("languages") || package["languages"].empty())
        throw ToolError(EXIT_DAMAGED, o.setup + ": the installer holds no language");
    Expected e = expectedFrom(package);
    if (findOnPath("wine").empty() || findOnPath("wineserver").empty() || findOnPath("wineboot").empty())
        throw ToolError(EXIT_NO_WINE, "pavo check needs Wine: install Debian's wine package (wine, wineserver and wineboot on PATH)");
    // A 64-bit loader need not be on PATH, so its folder under /usr/lib is tried as well.
    if (o.arch == "x64" && findOnPath("wine64").empty() && !fs::exists("/usr/lib/wine/wine64"))
        throw ToolError(EXIT_NO_WINE, "--arch x64 needs a 64-bit Wine: install Debian's wine64 package");

    Report r;
    r.j["setup"] = o.setup;
    r.j["scope"] = o.scope;
    r.j["architecture"] = o.arch;
    // Made before anything is copied, because its media folder receives the setup. Its destructor
    // also runs when something below throws.
    Prefix prefix(o.arch, o.keep);
    // The setup and its volume files, side by side as they were.
    fs::path setup = fs::u8path(o.setup);
    fs::copy_file(setup, prefix.media() / "setup.exe");
    // Volumes are looked for from .D01 up to .D99, and the first gap ends the search: with .D01
    // and .D03 present, just .D01 is copied. They take the base name "setup" to match the copied
    // setup.exe.
    for (int i = 1; i < 100; ++i) {
        char ext[8];
        snprintf(ext, sizeof ext, ".D%02d", i);
        fs::path volume = setup;
        volume.replace_extension(ext);
        std::error_code ec;
        if (!fs::is_regular_file(volume, ec)) break;
        fs::copy_file(volume, prefix.media() / ("setup" + std::string(ext)));
    }
    prefix.boot();
    // Taken after boot(), so that what Wine creates in a new prefix is not counted as the setup's
    // doing.
    Snapshot before = takeSnapshot(prefix.path().string());

    // The log goes to the media drive, outside drive C, and so does not show up as a change.
    int code = prefix.run("install", std::string("\"") + MEDIA + "setup.exe\" /Q /L=\"" + MEDIA + "install.log\"");
    Snapshot installed = takeSnapshot(prefix.path().string());
    std::vector<Change> changes = compareSnapshots(before, installed, WINE_NOISE);
    RunLog log = readRunLog(readText(prefix.media() / "install.log"));
    r.j["install"] = {{"exitCode", code}, {"destination", log.destination}, {"changes", changesJson(changes)}};
    if (code != 0) r.problem("the setup exited with " + std::to_string(code));
    if (!log.present) r.problem("the setup wrote no log of its run");
    // Expanded with the registry as it was before the setup ran. The comparison needs both sides,
    // so an unknown variable or an unlogged destination skips it.
    std::string wanted = expandDefault(e.defaultDirectory, before);
    if (!wanted.empty() && !log.destination.empty() && lowerAscii(wanted) != lowerAscii(log.destination))
        r.problem("the setup installed into " + log.destination + ", the package's default folder is " + wanted);
    for (const std::string& item : log.items)
        if (!installed.files.count(lowerAscii(item))) r.problem("the log names " + item + ", which is not there");
    for (const std::string& line : log.missed) r.problem("an item was not put in place: " + line);
    // Items that were not put in place count as well, since the package's list holds them too.
    // Without a log the count is skipped, as the missing log is already a problem.
    if (log.present && log.outcomes != e.items)
        r.problem("the log names " + std::to_string(log.outcomes) + " items, the package's list holds " +
                  std::to_string(e.items));
    size_t inFolder = 0;
    for (const Change& c : changes) {
        // Changed or removed things and registry entries do not tell where the setup put its
        // files.
        if (c.what != "added" || (c.kind != "file" && c.kind != "shortcut")) continue;
        if (insideFolder(c.path, log.destination)) {
            ++inFolder;
            continue;
        }
        // A file outside the folder is accepted when the log names it. An unlogged shortcut there
        // is not reported.
        bool logged = std::any_of(log.items.begin(), log.items.end(),
                                  [&c](const std::string& i) { return lowerAscii(i) == lowerAscii(c.path); });
        if (!logged && c.kind == "file") r.problem("a file was installed outside the folder and not logged: " + c.path);
    }
    // Catches a setup that claims success while no file or shortcut was added below its
    // destination.
    if (code == 0 && e.items > 0 && inFolder == 0) r.problem("the setup exited with 0 but installed nothing");

    // The entry, where this scope's setup makes it.
    const char* root = o.scope == "user" ? "HKCU\\" : "HKLM\\";
    std::string key = root + std::string(UNINSTALL_KEY) + e.productName;
    // The 32-bit place is used when the plain key is absent and this one is present. If both are
    // absent, the plain key stays and is the one named in the problem.
    if (!installed.keys.count(lowerAscii(key)) && installed.keys.count(lowerAscii(root + std::string(UNINSTALL_KEY_32) + e.productName)))
        key = root + std::string(UNINSTALL_KEY_32) + e.productName;
    bool hasEntry = installed.keys.count(lowerAscii(key)) > 0;
    if (e.entry && !hasEntry) r.problem("the setup made no software-list entry (" + key + ")");
    if (!e.entry && hasEntry) r.problem("the setup made a software-list entry the package does not name (" + key + ")");

    // Stays empty without an entry or a quiet command, and then no uninstall is run.
    std::string quiet;
    if (hasEntry) {
        checkEntry(e, installed, key, log.destination, r);
        const RegistryValue* v = findValue(installed, key, "QuietUninstallString");
        quiet = dataText(v);
        if (quiet.empty()) r.problem("the software-list entry has no QuietUninstallString: a deployment tool cannot remove it");
        std::string program = commandProgram(dataText(findValue(installed, key, "UninstallString")));
        // The command must lead to a program the setup really left behind, or the entry could not
        // remove anything.
        if (!program.empty() && !fileInSnapshot(installed, program))
            r.problem("the UninstallString names " + program + ", which is not there");
    }

    std::vector<Change> leftovers;
    if (!quiet.empty()) {
        int removed = prefix.run("uninstall", quiet);
        Snapshot after = takeSnapshot(prefix.path().string());
        // What the uninstall leaves for the next restart (its own temporary
        // copy) is gone after it, as on Windows.
        bool restart = findValue(after, PENDING_KEY, "PendingFileRenameOperations") != nullptr;
        if (restart) {
            prefix.restart();
            after = takeSnapshot(prefix.path().string());
        }
        // Compared with the state before the installation, not after it, so whatever still differs
        // was left behind.
        leftovers = compareSnapshots(before, after, WINE_NOISE);
        r.j["uninstall"] = {{"command", quiet}, {"exitCode", removed}, {"restarted", restart},
                            {"leftovers", changesJson(leftovers)}};
        if (removed != 0) r.problem("the quiet uninstall exited with " + std::to_string(removed));
        for (const Change& c : leftovers)
            r.problem("left after the uninstall: " + c.kind + " " + c.what + ": " + c.path +
                      (c.detail.empty() || c.kind != "value" ? "" : " = " + c.detail));
    }

    // Written after the last comparison, so the list is complete and "passed" agrees with the exit
    // code below.
    r.j["problems"] = r.problems;
    r.j["passed"] = r.problems.empty();
    if (o.keep) r.j["prefix"] = prefix.path().string();

    out << "pavo check " << o.setup << " (" << o.arch << ", " << o.scope << ")\n";
    out << "installed with exit code " << code << " into " << (log.destination.empty() ? "(no destination logged)" : log.destination) << "\n";
    for (const Change& c : changes) out << "  " << c.what << " " << c.kind << ": " << c.path << "\n";
    if (r.j.contains("uninstall")) out << "quiet uninstall: " << quiet << "\n";
    for (const std::string& p : r.problems) out << "problem: " << p << "\n";
    out << (r.problems.empty() ? "passed: the installation matched its package and the uninstall left nothing\n"
                               : "failed: " + std::to_string(r.problems.size()) + " problem(s)\n");
    if (o.keep) out << "prefix kept: " << prefix.path().string() << "\n";
    // Comes after the printed summary, so a report file that cannot be written does not cost the
    // reader the result.
    if (!o.jsonFile.empty()) writeText(fs::u8path(o.jsonFile), r.j.dump(2) + "\n");
    // Depends on the problems found, not on the setup's own exit code, which is itself a problem
    // when it is not 0.
    return r.problems.empty() ? EXIT_OK : EXIT_CHECK_FAILED;
}
