// The program started as a user starts it from a terminal: its own process,
// its stderr caught. A healthy start prints no complaint of the toolkit,
// whichever tab the profile brings up first, with or without a window manager
// (which holds a window's first show back until it has placed it).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>

#include "tests/support/X11Windows.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct StartCase {
    const char* name;
    int tab;  // the profile's "Tab": 0 USB, 1 LAN
    bool windowManager;
};

class GuiStartTest : public testing::TestWithParam<StartCase> {
protected:
    fs::path root;

    void SetUp() override {
        std::string t = (fs::temp_directory_path() / "qubo-start-XXXXXX").string();
        root = ::mkdtemp(t.data());
        fs::create_directories(root / "home" / ".config" / "NORVANE CORPORATION");
        fs::create_directories(root / "ports");
        fs::create_directory(root / "run");
        fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// Appends what the pipe holds now.
void Drain(int fd, std::string& out) {
    char buf[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) return;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return;
        out.append(buf, static_cast<size_t>(n));
    }
}

TEST_P(GuiStartTest, PrintsNoToolkitComplaint) {
    std::ofstream(root / "home" / ".config" / "NORVANE CORPORATION" / "Qubo_ZodozozUvo.conf")
        << "[Settings]\nTab=" << GetParam().tab << "\n";
    // The child's environment: a home of its own, no device, and no leak report
    // of the toolkit at its end.
    std::vector<std::string> env = {"HOME=" + (root / "home").string(),
                                    "XDG_CONFIG_HOME=" + (root / "home" / ".config").string(),
                                    "XDG_RUNTIME_DIR=" + (root / "run").string(),
                                    "QUBO_USB_PORTS_DIR=" + (root / "ports").string(), "ASAN_OPTIONS=detect_leaks=0"};
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        const std::string key = kv.substr(0, kv.find('='));
        if (key != "HOME" && key != "XDG_CONFIG_HOME" && key != "XDG_RUNTIME_DIR" && key != "QUBO_USB_PORTS_DIR" &&
            key != "ASAN_OPTIONS")
            env.push_back(kv);
    }
    std::vector<char*> envp;
    for (auto& kv : env) envp.push_back(kv.data());
    envp.push_back(nullptr);

    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    const pid_t wm = GetParam().windowManager ? StartWindowManager(dpy) : 0;
    if (wm < 0) XCloseDisplay(dpy);
    ASSERT_GE(wm, 0) << "openbox did not start";

    int err[2];
    ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, err[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    std::string bin = QUBO_APP_BIN;
    char* argv[] = {bin.data(), nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, bin.c_str(), &fa, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    ::close(err[1]);
    ASSERT_EQ(spawned, 0);

    std::string output;
    bool shown = false;
    int status = 0;
    bool ended = false;
    const auto limit = std::chrono::steady_clock::now() + 120s;
    while (!shown && !ended && std::chrono::steady_clock::now() < limit) {
        Drain(err[0], output);
        shown = MappedWindowTitle(dpy, pid, 300).has_value();
        ended = ::waitpid(pid, &status, WNOHANG) == pid;
        std::this_thread::sleep_for(50ms);
    }
    // The first paints and the start's own timers.
    for (int i = 0; shown && !ended && i < 60; ++i) {
        Drain(err[0], output);
        std::this_thread::sleep_for(50ms);
    }
    // Where the window manager put the frame: the corner of the top window holding it.
    int frameX = -1, frameY = -1, frameHeight = 0;
    const int screenHeight = DisplayHeight(dpy, DefaultScreen(dpy));
    for (Window cur = wm > 0 ? FindMappedWindow(dpy, pid, 300) : 0; cur;) {
        Window root, up, *kids = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(dpy, cur, &root, &up, &kids, &n)) break;
        if (kids) XFree(kids);
        XWindowAttributes a;
        if (up == root && XGetWindowAttributes(dpy, cur, &a)) frameX = a.x, frameY = a.y, frameHeight = a.height;
        cur = up == root ? 0 : up;
    }
    if (!ended) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, &status, 0);
    }
    StopWindowManager(wm);
    XCloseDisplay(dpy);
    Drain(err[0], output);
    ::close(err[0]);

    ASSERT_TRUE(shown) << output;
    std::istringstream lines(output);
    std::vector<std::string> complaints;
    for (std::string line; std::getline(lines, line);)
        // wxWidgets' own debug lines name a call the toolkit could not do.
        if (line.find("Gtk-CRITICAL") != std::string::npos || line.find("Gtk-WARNING") != std::string::npos ||
            line.find("Debug: ") != std::string::npos)
            complaints.push_back(line);
    EXPECT_TRUE(complaints.empty()) << complaints.size() << " lines, the first: " << complaints.front();
    // Without a placement in the profile the frame's corner is at 100, 100;
    // a frame that the LAN pages make too tall for that the window manager
    // moves up until it fits on the screen.
    if (wm > 0) {
        EXPECT_EQ(frameX, 100);
        EXPECT_EQ(frameY, std::min(100, screenHeight - frameHeight));
    }
}

INSTANTIATE_TEST_SUITE_P(Tabs, GuiStartTest, testing::Values(StartCase{"UsbTab", 0, false}, StartCase{"LanTab", 1, false},
                                         StartCase{"UsbTabUnderWindowManager", 0, true},
                                         StartCase{"LanTabUnderWindowManager", 1, true}),
                         [](const testing::TestParamInfo<StartCase>& i) { return std::string(i.param.name); });

}  // namespace
