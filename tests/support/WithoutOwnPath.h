#pragma once
// Runs a check in a child process that cannot read its own path: the child gets
// a mount namespace of its own with an empty /proc, and works in the given
// folder. The check returns 0 when it holds, else a number naming what failed.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

namespace qubotest {

// The child's exit code when /proc could not be hidden (no namespaces here).
inline constexpr int kNoPrivateMounts = 125;

inline int RunWithoutOwnPath(const std::filesystem::path& cwd, const std::function<int()>& check) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(kNoPrivateMounts);
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(kNoPrivateMounts);
        if (mount("none", "/proc", "tmpfs", 0, nullptr) != 0) _exit(kNoPrivateMounts);
        if (chdir(cwd.c_str()) != 0) _exit(kNoPrivateMounts);
        _exit(check());
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace qubotest
