// Start-up figures of the setting utility: from the process start to its main
// window mapped on the display, and its resident memory at that moment.
// Runs the program several times in a private network namespace with a fresh
// home each time and prints the medians.  Usage: shell_startup_bench [runs]

#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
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

#include "MappedWindow.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

bool EnterPrivateNetwork() {
    if (::unshare(CLONE_NEWNET) != 0) return false;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
    ifr.ifr_flags |= IFF_UP;
    ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
    if (fd >= 0) ::close(fd);
    return ok;
}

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
    std::vector<double> ms, rss;
    for (int r = 0; r < runs; ++r) {
        std::string t = (fs::temp_directory_path() / "qubo-bench-XXXXXX").string();
        const fs::path root = ::mkdtemp(t.data());
        fs::create_directories(root / "home");
        fs::create_directories(root / "run");
        fs::create_directories(root / "ports");
        fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
        ::setenv("HOME", (root / "home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / "home/.config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        ::setenv("QUBO_USB_PORTS_DIR", (root / "ports").c_str(), 1);
        ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);

        std::string path = bin;
        char* args[] = {path.data(), nullptr};
        pid_t pid = 0;
        const auto t0 = std::chrono::steady_clock::now();
        if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, args, environ) != 0) return 1;
        bool shown = false;
        while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(30)) {
            if (HasMappedWindow(dpy, pid)) {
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
        if (!shown) {
            std::fprintf(stderr, "run %d: no window within 30 s\n", r + 1);
            return 1;
        }
        std::printf("run %d: window shown after %.1f ms, RSS %ld KiB\n", r + 1, elapsed, kb);
        ms.push_back(elapsed);
        rss.push_back(static_cast<double>(kb));
    }
    std::printf("median of %d runs: start to window shown %.1f ms, RSS then %.0f KiB\n", runs, Median(ms), Median(rss));
    XCloseDisplay(dpy);
    return 0;
}
