/*
 * Finds a process's window by walking the X window tree and comparing _NET_WM_PID, and runs
 * openbox as a child process for the display. The title lookup builds on the window search, and
 * both read properties as raw bytes through one helper. StartWindowManager returns a pid only once
 * the root window carries the manager's mark; that pid then goes to StopWindowManager, which ends
 * and reaps the child.
 */
#include "tests/support/X11Windows.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

// Last: Xlib's macros must not meet the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace {

// A property of the window as bytes; empty when it is not there.
std::string Property(Display* dpy, Window w, Atom name, Atom type) {
    Atom actual;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string value;
    // Xlib hands out format 32 items as longs, whatever their name says: one item is 8 bytes where
    // long has 64 bits. The 1024 limits the read to 4096 bytes of property data.
    if (XGetWindowProperty(dpy, w, name, 0, 1024, False, type, &actual, &format, &count, &after, &data) == Success &&
        data && count > 0)
        value.assign(reinterpret_cast<const char*>(data), format == 32 ? count * sizeof(long) : count * (format / 8));
    if (data) XFree(data);
    return value;
}

// The viewable window of the process among w's children; a window manager's
// frame (no _NET_WM_PID of its own) is looked into, down to its client.
Window FindIn(Display* dpy, Window w, Atom pidAtom, pid_t pid, int minWidth, int depth) {
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < n && !found; ++i) {
        XWindowAttributes a;
        // A window that is unmapped or too narrow is skipped together with its children.
        if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable || a.width < minWidth) continue;
        const std::string owner = Property(dpy, children[i], pidAtom, XA_CARDINAL);
        long ownerPid = 0;
        // A window that names a pid is decided here, match or not; only one without is searched
        // further, while depth lasts.
        if (owner.size() >= sizeof ownerPid) {
            std::memcpy(&ownerPid, owner.data(), sizeof ownerPid);
            if (ownerPid == pid) found = children[i];
        } else if (depth > 0) {
            found = FindIn(dpy, children[i], pidAtom, pid, minWidth, depth - 1);
        }
    }
    if (children) XFree(children);
    return found;
}

}  // namespace

unsigned long FindMappedWindow(Display* dpy, pid_t pid, int minWidth) {
    // True means the atom is not created: if it does not exist yet, no window can carry the
    // property.
    const Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", True);
    if (pidAtom == None) return 0;
    // Depth 2 looks at the root's children and at two levels below them.
    return FindIn(dpy, DefaultRootWindow(dpy), pidAtom, pid, minWidth, 2);
}

std::optional<std::string> MappedWindowTitle(Display* dpy, pid_t pid, int minWidth) {
    const Window w = FindMappedWindow(dpy, pid, minWidth);
    if (!w) return std::nullopt;
    // The UTF-8 title comes first; the older WM_NAME is read only when that one is missing or
    // empty.
    std::string title = Property(dpy, w, XInternAtom(dpy, "_NET_WM_NAME", False), XInternAtom(dpy, "UTF8_STRING", False));
    if (title.empty()) title = Property(dpy, w, XA_WM_NAME, XA_STRING);
    return title;
}

pid_t StartWindowManager(Display* dpy) {
    std::vector<std::string> env = {std::string("DISPLAY=") + DisplayString(dpy)};
    // The inherited DISPLAY is left out, so the child sees just the one of this connection.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.emplace_back(*e);
    // These pointers lead into the strings of env, which must stay unchanged until the spawn.
    std::vector<char*> envp;
    for (auto& kv : env) envp.push_back(kv.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::string bin = "openbox";
    char* argv[] = {bin.data(), nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, bin.c_str(), &fa, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (spawned != 0) return -1;
    // It manages the display once it names itself on the root window.
    const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        if (!Property(dpy, DefaultRootWindow(dpy), check, XA_WINDOW).empty()) return pid;
        int status;
        // The child has ended and is reaped here, so its pid must not be signalled or waited for
        // again.
        if (::waitpid(pid, &status, WNOHANG) == pid) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    StopWindowManager(pid);
    return -1;
}

void StopWindowManager(pid_t pid) {
    // Takes the -1 of a failed start; kill(-1) would signal every process the caller may signal.
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status;
    ::waitpid(pid, &status, 0);
}
