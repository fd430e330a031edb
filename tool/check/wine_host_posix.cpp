// Starting Wine's programs on POSIX systems: no shell, output into a log.
#include "tool/check/wine_host.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tool/platform/errors.h"

// Finds programs on PATH, runs them to their end with output in a log, and makes and clears
// temporary folders. setEnvironment changes this process's own environment, which runLogged passes
// on, so it must come before the run it should affect. removeServerFolder needs the prefix to
// still exist, and TMPDIR to be what the server saw.
extern char** environ;

std::string findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The <= lets a trailing colon yield one last empty entry, which means the current folder.
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        std::string folder = list.substr(start, end - start);
        if (folder.empty()) folder = ".";
        std::string candidate = folder + "/" + name;
        struct stat st;
        // Folders can carry the execute bit too, so only regular files count.
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

int runLogged(const std::vector<std::string>& argv, const std::string& log) {
    if (argv.empty()) return -1;
    std::vector<char*> args;
    // The pointers lead into `argv`, which outlives the spawn.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Must follow the opening of 1, so that both streams share the log.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid;
    int started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // A signal caught here merely interrupts the wait; the child still has to be collected.
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A program killed by a signal reports as in a shell: signal 9 gives 137.
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

void setEnvironment(const char* name, const std::string& value) {
    if (value.empty()) unsetenv(name);
    else setenv(name, value.c_str(), 1);
}

std::string makeWorkFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pavo-check-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so `pattern` becomes the path returned.
    if (!mkdtemp(&pattern[0])) throw ToolError(EXIT_OUTPUT, "cannot make a folder for the Wine prefix: " + pattern);
    return pattern;
}

void removeServerFolder(const std::string& prefix) {
    struct stat st;
    if (stat(prefix.c_str(), &st) != 0) return;
    char name[64];
    // Both numbers are in hex: device 2049 and inode 42 give server-801-2a.
    snprintf(name, sizeof name, "server-%llx-%llx", (unsigned long long)st.st_dev, (unsigned long long)st.st_ino);
    const char* tmp = std::getenv("TMPDIR");
    std::error_code ec;
    namespace fs = std::filesystem;
    for (const fs::directory_entry& d : fs::directory_iterator(tmp && *tmp ? tmp : "/tmp", ec)) {
        std::string folder = d.path().filename().string();
        if (folder.compare(0, 5, "wine-") != 0 && folder.compare(0, 6, ".wine-") != 0) continue;
        struct stat owner;
        // lstat keeps a symbolic link from passing as a folder, and other users' folders are left
        // alone.
        if (lstat(d.path().c_str(), &owner) != 0 || owner.st_uid != getuid() || !S_ISDIR(owner.st_mode)) continue;
        if (fs::remove_all(d.path() / name, ec) > 0) fs::remove(d.path(), ec);   // only when empty
    }
}
