// Starting a program with an argument vector on POSIX systems: no shell.
#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

#include "tool/platform/run_program.h"

extern char** environ;

int runProgram(const std::vector<std::string>& argv) {
    if (argv.empty()) return -1;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    // A signal caught during the wait ends waitpid with EINTR while the child still runs, so the
    // wait is taken up again.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A program ended by a signal gives 128 plus the signal number: SIGKILL, 9, gives 137.
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
