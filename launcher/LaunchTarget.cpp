/*
 * Turns an item's target string into a launch request, and starts programs as child processes.
 * ResolveLaunchTarget only decides and starts nothing; the argv it fills has the form
 * SpawnDetached takes. The exit code handed to SpawnDetached's callback is the value
 * OfferProgramChoice judges once a viewer has ended. The functions keep no state between calls.
 */
#include "launcher/LaunchTarget.h"

#include "launcher/LauncherItems.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

LaunchRequest ResolveLaunchTarget(const std::string& target) {
    LaunchRequest req;
    if (IsWebAddress(target)) {
        req.kind = LaunchRequest::Kind::kBrowser;
        req.url = target;
        return req;
    }
    // Only absolute paths: nothing may be read as an option of the viewer.
    if (target.empty() || target.front() != '/') return req;
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return req;
    // Taking filename() first keeps a dot in a folder name out of the test: "/opt/v1.2/Plotwell"
    // has no extension and is run.
    if (!fs::path(target).filename().has_extension()) {
        // A companion program that is not runnable counts as missing.
        if (::access(target.c_str(), X_OK) != 0) return req;
        req.kind = LaunchRequest::Kind::kRun;
        req.argv = {target};
        return req;
    }
    req.kind = LaunchRequest::Kind::kRun;
    req.argv = BuildOpenCommand(target);
    req.document = target;
    return req;
}

std::vector<std::string> BuildOpenCommand(const std::string& path) { return {"xdg-open", path}; }

int ItemIndexFromCommand(int commandId, std::size_t itemCount) {
    // With 7 items, 0x8006 gives 6, while 0x8007 is in range but gives -1.
    if (commandId < kItemCommandFirst || commandId > kItemCommandLast) return -1;
    const auto index = static_cast<std::size_t>(commandId - kItemCommandFirst);
    return index < itemCount ? static_cast<int>(index) : -1;
}

bool OfferProgramChoice(int viewerExitCode, const std::function<bool()>& typeHasProgram) {
    // The callback runs only for kViewerFailed, as || and && stop early.
    return viewerExitCode == kViewerNoProgram || (viewerExitCode == kViewerFailed && !typeHasProgram());
}

bool SpawnDetached(const std::vector<std::string>& argv, std::function<void(int exitCode)> onExit) {
    if (argv.empty() || argv.front().empty()) return false;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The pointers refer to argv's own strings, so argv must stay unchanged until posix_spawnp
    // returns.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // The started program gets a clean signal state, whatever the toolkit set here.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    // A blocked or ignored signal stays so across exec, hence both the empty mask and these
    // defaults.
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    // The error comes back as the return value, not in errno.
    const int rc = ::posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return false;
    // The launcher waits for nothing it starts; the child is only reaped.
    std::thread([pid, onExit = std::move(onExit)] {
        int status = 0;
        pid_t r = 0;
        while ((r = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        if (onExit) onExit(r == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }).detach();
    return true;
}
