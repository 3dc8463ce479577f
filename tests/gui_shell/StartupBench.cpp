// Start-up figures of the setting utility: from the process start to its main
// window mapped on the display, and its resident memory at that moment, beside
// the same figures of a minimal wxWidgets frame and of a frame of the same
// widgets (SkeletonFrame.cpp) started in turn with it, and their ratios. Runs in a private network namespace with a fresh home
// and runtime folder each time and prints the medians.  Usage: shell_startup_bench [runs]

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/PrivateNetwork.h"
#include "tests/support/X11Windows.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

long RssKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

struct Figures {
    std::vector<double> ms, rss;
};

// One start of the program: the time until its window is shown, and its RSS then.
bool StartOnce(Display* dpy, const std::string& bin, Figures& out, bool quietStderr = false) {
    std::string t = (fs::temp_directory_path() / "qubo-bench-XXXXXX").string();
    const fs::path root = ::mkdtemp(t.data());
    fs::create_directories(root / "home");
    fs::create_directories(root / "ports");
    // The runtime folder in memory, as a login session's is (/run/user is a
    // tmpfs); the home stays on the disk.
    std::string r = "/dev/shm/qubo-bench-run-XXXXXX";
    const fs::path run = ::access("/dev/shm", W_OK) == 0 && ::mkdtemp(r.data()) ? fs::path(r) : root / "run";
    fs::create_directories(run);
    fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("HOME", (root / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "home/.config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    ::setenv("QUBO_USB_PORTS_DIR", (root / "ports").c_str(), 1);
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);

    std::string path = bin;
    char* args[] = {path.data(), nullptr};
    // The yardsticks make their widgets without the utility's care for sizes
    // before the first layout; the toolkit's warnings about that are not shown.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (quietStderr) ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const int spawned = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, args, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    bool shown = false;
    while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(30)) {
        if (MappedWindowTitle(dpy, pid, 300)) {
            shown = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const long kb = RssKb(pid);
    ::kill(pid, SIGTERM);
    int st;
    ::waitpid(pid, &st, 0);
    fs::remove_all(root);
    fs::remove_all(run);
    if (!shown) {
        std::fprintf(stderr, "%s: no window within 30 s\n", bin.c_str());
        return false;
    }
    out.ms.push_back(elapsed);
    out.rss.push_back(static_cast<double>(kb));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 7;
    const char* bin = std::getenv("QUBO_APP_BIN") ? std::getenv("QUBO_APP_BIN") : QUBO_APP_BIN;
    if (!EnterPrivateNetwork()) {
        std::fprintf(stderr, "cannot enter a private network namespace\n");
        return 1;
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "no display: run under xvfb-run\n");
        return 1;
    }
    // In turn, so that a busy machine weighs on all alike.
    Figures app, minimal, skeleton;
    for (int r = 0; r < runs; ++r) {
        if (!StartOnce(dpy, MINIMAL_FRAME_BIN, minimal, true) || !StartOnce(dpy, SKELETON_FRAME_BIN, skeleton, true) ||
            !StartOnce(dpy, bin, app))
            return 1;
        std::printf("run %d: window shown after %.1f ms (minimal frame %.1f ms, same widgets %.1f ms), "
                    "RSS %.0f KiB (%.0f KiB, %.0f KiB)\n",
                    r + 1, app.ms.back(), minimal.ms.back(), skeleton.ms.back(), app.rss.back(), minimal.rss.back(),
                    skeleton.rss.back());
    }
    const double appMs = Median(app.ms), minimalMs = Median(minimal.ms), skeletonMs = Median(skeleton.ms);
    std::printf("median of %d runs: start to window shown %.1f ms, RSS then %.0f KiB\n", runs, appMs, Median(app.rss));
    std::printf("minimal wxWidgets frame: %.1f ms, RSS %.0f KiB\n", minimalMs, Median(minimal.rss));
    std::printf("frame of the same widgets: %.1f ms, RSS %.0f KiB\n", skeletonMs, Median(skeleton.rss));
    std::printf("ratio utility / minimal frame: %.2f\n", minimalMs > 0 ? appMs / minimalMs : 0.0);
    std::printf("ratio same widgets / minimal frame: %.2f\n", minimalMs > 0 ? skeletonMs / minimalMs : 0.0);
    std::printf("ratio utility / same widgets: %.2f\n", skeletonMs > 0 ? appMs / skeletonMs : 0.0);
    XCloseDisplay(dpy);
    return 0;
}
