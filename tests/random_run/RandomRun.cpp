// A seeded random-input run of the real setting utility: its own Xvfb, a
// private network namespace with a veth pair for the LAN device, the device
// simulator as a separate process (a USB device and a LAN device), and random
// clicks, keys, texts and device events for a set time. It fails on a crash,
// a sanitizer report, a wxWidgets assertion, a GTK critical warning, an
// event loop that does not answer a _NET_WM_PING for 10 s, or an exchange that
// does not end (a progress box shown, or a worker thread alive, for 60 s), and
// prints the seed that reproduces it.
//
//   random_run --seed N --seconds S [--wm] [--slow] [--keep] [--verbose] [--full-stacks]
//
// --full-stacks unwinds every allocation of the program fully (slow): a leak
// of memory that the toolkit allocated then shows who asked for it.
//
// With --wm the display has a window manager (openbox), as users' displays
// have: it holds each window's first show back until it has placed it, and
// puts its frames around the program's windows. A second window of the
// driver's own stands beside the program, so that Alt+Tab and clicks move the
// focus away from it and back.
//
// What a desktop sends from outside comes at random moments, also while a
// picker, a message box, a dialog or a progress box is open: close requests
// to the main frame (_NET_CLOSE_WINDOW through the window manager, else
// WM_DELETE_WINDOW), a lone Alt, Alt+Tab and Alt+F4. --slow makes both devices
// slow from the start (long restarts, late answers), so that boxes overlap;
// device events also make them slow for a while.
//
// For one seed the random draws are the same on every run; what a draw does
// depends on which window is on top at that moment.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/store/AddressList.h"
#include "tests/support/PrivateNetwork.h"
#include "tests/support/X11Windows.h"

// Last: Xlib's macros must not meet the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kHangLimit = 10s;
// The longest exchange the simulator's faults make is a LAN read with a delayed
// answer to every command (about 25 s); past this one does not end.
constexpr auto kBusyLimit = 60s;
constexpr int kLanRefusalSteps = 60;
constexpr const char* kMainTitle = "Qubo 設定ユーティリティ";
constexpr const char* kPasswordTitle = "パスワード入力";
// Where the main frame shows the LAN tab and the rows of the LAN device list,
// from the top-left corner of its own X window (at the menu bar; a window
// manager's frame lies around it).
constexpr int kLanTabX = 216, kLanTabY = 47;
constexpr int kLanRowX = 213, kLanRowY = 171, kLanRowHeight = 24;
// The USB side's tab, its basic-settings tab and device page, the values of the
// device name and description on that page, and its send button.
constexpr int kUsbTabX = 67, kUsbTabY = 47;
constexpr int kBasicTabX = 61, kBasicTabY = 91;
constexpr int kDevicePageX = 69, kDevicePageY = 130;
constexpr int kValueX = 631, kNameValueY = 129, kDescValueY = 155;
constexpr int kSendX = 865, kSendY = 698;
// The USB side's recorded-data sending page in the basic settings' page list,
// the value of its first send time, and the drop-down button that selecting it
// shows, which opens the picker.
constexpr int kRecDataPageX = 69, kRecDataPageY = 269;
constexpr int kSendTimeX = 459, kSendTimeY = 181;
constexpr int kPickerButtonX = 586, kPickerButtonY = 179;
// The driver's own second window, away from where the program's windows lie.
constexpr int kSecondX = 1100, kSecondY = 900, kSecondW = 150, kSecondH = 90;
constexpr const char* kSecondTitle = "second window";
// The simulator's restart times: as usual, and for a slow device.
constexpr int kRestartMs = 1500, kSlowRestartMs = 12000;
const char* const kUsbModel = "B1";
const char* const kLanIp = "10.77.0.10";

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Spawned {
    pid_t pid = -1;
    int in = -1;   // its stdin, when asked for
    int out = -1;  // its stdout, when asked for
};

// Starts a program (no shell). stdout and stderr go to outputFile unless a
// pipe is asked for; keepFd stays open in the child.
Spawned Spawn(std::vector<std::string> args, const std::vector<std::string>* env, const fs::path& outputFile,
              bool pipeIn, bool pipeOut, int keepFd = -1) {
    Spawned s;
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if (pipeIn && ::pipe2(in, O_CLOEXEC) != 0) return s;
    if (pipeOut && ::pipe2(out, O_CLOEXEC) != 0) return s;
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envCopy = env ? *env : std::vector<std::string>{};
    for (auto& e : envCopy) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (pipeIn)
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    else
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (pipeOut)
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    else
        posix_spawn_file_actions_adddup2(&fa, 2, 1);
    if (keepFd >= 0) posix_spawn_file_actions_adddup2(&fa, keepFd, keepFd);  // clears close-on-exec
    if (::posix_spawnp(&s.pid, argv[0], &fa, nullptr, argv.data(), env ? envp.data() : environ) != 0) s.pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    if (pipeIn) {
        ::close(in[0]);
        s.in = in[1];
    }
    if (pipeOut) {
        ::close(out[1]);
        s.out = out[0];
    }
    return s;
}

// One line from fd, or what came before the limit ran out.
std::string ReadLine(int fd, std::chrono::milliseconds limit) {
    std::string line;
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        char c;
        if (::read(fd, &c, 1) != 1) break;
        if (c == '\n') return line;
        line += c;
    }
    return line;
}

// Ends a process of the run: SIGTERM, then SIGKILL after the grace time.
void Stop(pid_t pid, std::chrono::milliseconds grace) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int st;
    const auto end = Clock::now() + grace;
    while (Clock::now() < end) {
        if (::waitpid(pid, &st, WNOHANG) == pid) return;
        std::this_thread::sleep_for(10ms);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &st, 0);
}

bool Run(std::vector<std::string> args, const fs::path& log) {
    const Spawned s = Spawn(std::move(args), nullptr, log, false, false);
    if (s.pid <= 0) return false;
    int st = 0;
    while (::waitpid(s.pid, &st, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

// The screen as a PNG (8-bit RGB).
bool SavePng(Display* dpy, const fs::path& file) {
    const int w = DisplayWidth(dpy, DefaultScreen(dpy)), h = DisplayHeight(dpy, DefaultScreen(dpy));
    XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h),
                            AllPlanes, ZPixmap);
    if (!img) return false;
    auto channel = [](unsigned long p, unsigned long mask) {
        if (mask == 0) return static_cast<unsigned char>(0);
        const int shift = __builtin_ctzl(mask);
        return static_cast<unsigned char>(((p & mask) >> shift) * 255 / (mask >> shift));
    };
    std::vector<unsigned char> raw;
    raw.reserve(static_cast<size_t>(h) * (static_cast<size_t>(w) * 3 + 1));
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < w; ++x) {
            const unsigned long p = XGetPixel(img, x, y);
            raw.push_back(channel(p, img->red_mask));
            raw.push_back(channel(p, img->green_mask));
            raw.push_back(channel(p, img->blue_mask));
        }
    }
    XDestroyImage(img);
    uLongf size = compressBound(raw.size());
    std::vector<unsigned char> packed(size);
    if (compress2(packed.data(), &size, raw.data(), raw.size(), 6) != Z_OK) return false;
    packed.resize(size);
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](uint32_t v) {
        const unsigned char b[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                                    static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
        out.write(reinterpret_cast<const char*>(b), 4);
    };
    auto chunk = [&](const char* type, const std::vector<unsigned char>& data) {
        u32(static_cast<uint32_t>(data.size()));
        std::vector<unsigned char> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        out.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
        u32(static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
    };
    out.write("\x89PNG\r\n\x1a\n", 8);
    std::vector<unsigned char> ihdr(13, 0);
    for (int i = 0; i < 4; ++i) {
        ihdr[i] = static_cast<unsigned char>(w >> (24 - 8 * i));
        ihdr[4 + i] = static_cast<unsigned char>(h >> (24 - 8 * i));
    }
    ihdr[8] = 8;  // bit depth
    ihdr[9] = 2;  // RGB
    chunk("IHDR", ihdr);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return static_cast<bool>(out);
}

// What stderr says that the run fails on; empty when nothing.
std::string StderrFault(const std::string& text) {
    static const char* const kMarks[] = {
        "ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "SUMMARY: UndefinedBehaviorSanitizer",
        "SUMMARY: AddressSanitizer", "wxWidgets assertion: ", "-CRITICAL", "Debug Alert",
        "Negative content height",
    };
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        for (const char* mark : kMarks)
            if (line.find(mark) != std::string::npos) return line;
        // wx's own assertion text: "file(line): assert "cond" failed in func()".
        std::string lower = line;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        if (lower.find("assert") != std::string::npos) return line;
    }
    return {};
}

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

struct TopWindow {
    Window id = 0;
    int x = 0, y = 0, w = 0, h = 0;
    bool overrideRedirect = false;
    std::string title;
};

class Screen {
public:
    explicit Screen(Display* dpy) : m_dpy(dpy) {
        m_protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
        m_ping = XInternAtom(dpy, "_NET_WM_PING", False);
        m_delete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
        m_name = XInternAtom(dpy, "_NET_WM_NAME", False);
        m_wmState = XInternAtom(dpy, "WM_STATE", False);
        m_utf8 = XInternAtom(dpy, "UTF8_STRING", False);
        m_netClose = XInternAtom(dpy, "_NET_CLOSE_WINDOW", False);
        // GDK sends the answer to a ping to the root window.
        XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    }

    // The viewable top-level windows of the program, bottom first (the
    // stacking order): under a window manager the windows inside its frames,
    // placed where they are on the screen.
    std::vector<TopWindow> Windows() {
        std::vector<TopWindow> out;
        Window root = DefaultRootWindow(m_dpy), parent, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(m_dpy, root, &root, &parent, &children, &n)) return out;
        for (unsigned int i = 0; i < n; ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(m_dpy, children[i], &a) || a.map_state != IsViewable || a.width < 4 ||
                a.height < 4)
                continue;
            TopWindow t;
            t.id = children[i];
            if (t.id == m_ignored) continue;
            if (m_managed && !a.override_redirect) {
                // A frame of the manager: its client (the one with WM_STATE); its own windows have none.
                t.id = Client(children[i], 2);
                Window child;
                if (!t.id || t.id == m_ignored || !XGetWindowAttributes(m_dpy, t.id, &a) || a.map_state != IsViewable ||
                    !XTranslateCoordinates(m_dpy, t.id, root, 0, 0, &a.x, &a.y, &child))
                    continue;
            }
            t.x = a.x;
            t.y = a.y;
            t.w = a.width;
            t.h = a.height;
            t.overrideRedirect = a.override_redirect;
            t.title = Title(t.id);
            out.push_back(t);
        }
        if (children) XFree(children);
        return out;
    }

    // Whether a window manager frames the program's windows.
    void SetManaged(bool managed) { m_managed = managed; }
    // A window of the driver's own, never listed as the program's.
    void SetIgnored(Window w) { m_ignored = w; }

    // The main frame, by its title; 0 when it is not shown.
    Window MainFrame() {
        for (const auto& w : Windows())
            if (w.title == kMainTitle) return w.id;
        return 0;
    }

    // Whether the window still exists, shown or not.
    bool Exists(Window w) {
        XWindowAttributes a;
        return w && XGetWindowAttributes(m_dpy, w, &a);
    }
    void SendPing(Window w, long stamp) { SendProtocol(w, m_ping, stamp); }
    void SendClose(Window w) { SendProtocol(w, m_delete, CurrentTime); }
    // A close request as a taskbar or window list sends it: through the
    // window manager when there is one, which then asks the window itself.
    void RequestClose(Window w) {
        if (!m_managed) return SendClose(w);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = m_netClose;
        e.xclient.format = 32;
        e.xclient.data.l[0] = CurrentTime;
        e.xclient.data.l[1] = 2;  // from a pager, which the manager always obeys
        XSendEvent(m_dpy, DefaultRootWindow(m_dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XFlush(m_dpy);
    }

    // The stamps of the ping answers that came since the last call.
    std::vector<long> PingAnswers() {
        std::vector<long> stamps;
        while (XPending(m_dpy) > 0) {
            XEvent e;
            XNextEvent(m_dpy, &e);
            if (e.type == ClientMessage && e.xclient.message_type == m_protocols &&
                static_cast<Atom>(e.xclient.data.l[0]) == m_ping)
                stamps.push_back(e.xclient.data.l[1]);
        }
        return stamps;
    }

private:
    Window Client(Window w, int depth) {
        if (HasProperty(w, m_wmState)) return w;
        Window root, parent, *children = nullptr, found = 0;
        unsigned int n = 0;
        if (depth == 0 || !XQueryTree(m_dpy, w, &root, &parent, &children, &n)) return 0;
        for (unsigned int i = 0; i < n && !found; ++i) found = Client(children[i], depth - 1);
        if (children) XFree(children);
        return found;
    }
    bool HasProperty(Window w, Atom name) {
        Atom actual = None;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        XGetWindowProperty(m_dpy, w, name, 0, 0, False, AnyPropertyType, &actual, &format, &count, &after, &data);
        if (data) XFree(data);
        return actual != None;
    }
    std::string Title(Window w) {
        Atom actual;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        std::string t;
        if (XGetWindowProperty(m_dpy, w, m_name, 0, 256, False, m_utf8, &actual, &format, &count, &after, &data) ==
                Success &&
            data)
            t.assign(reinterpret_cast<const char*>(data), count);
        if (data) XFree(data);
        if (t.empty()) {
            char* name = nullptr;
            if (XFetchName(m_dpy, w, &name) && name) t = name;
            if (name) XFree(name);
        }
        return t;
    }
    void SendProtocol(Window w, Atom what, long stamp) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = m_protocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(what);
        e.xclient.data.l[1] = stamp;
        e.xclient.data.l[2] = static_cast<long>(w);
        XSendEvent(m_dpy, w, False, NoEventMask, &e);
        XFlush(m_dpy);
    }

    Display* m_dpy;
    Atom m_protocols, m_ping, m_delete, m_name, m_utf8, m_wmState, m_netClose;
    bool m_managed = false;
    Window m_ignored = 0;
};

// Input through the X server, as a user's.
class Input {
public:
    explicit Input(Display* dpy) : m_dpy(dpy) {}
    void Move(int x, int y) {
        XTestFakeMotionEvent(m_dpy, DefaultScreen(m_dpy), x, y, CurrentTime);
        XFlush(m_dpy);
    }
    void Click(int x, int y, unsigned button, int times) {
        Move(x, y);
        for (int i = 0; i < times; ++i) {
            XTestFakeButtonEvent(m_dpy, button, True, CurrentTime);
            XTestFakeButtonEvent(m_dpy, button, False, CurrentTime);
        }
        XFlush(m_dpy);
    }
    // A key with modifiers held ("Control_L", "Shift_L", "Alt_L").
    void Key(const std::vector<KeySym>& mods, KeySym sym) {
        for (KeySym m : mods) Press(m, true);
        bool shift = false;
        const KeyCode code = Code(sym, &shift);
        if (shift) Press(XK_Shift_L, true);
        if (code) {
            XTestFakeKeyEvent(m_dpy, code, True, CurrentTime);
            XTestFakeKeyEvent(m_dpy, code, False, CurrentTime);
        }
        if (shift) Press(XK_Shift_L, false);
        for (auto m = mods.rbegin(); m != mods.rend(); ++m) Press(*m, false);
        XFlush(m_dpy);
    }
    // A key pressed and released alone (a modifier too).
    void Tap(KeySym sym) {
        Press(sym, true);
        Press(sym, false);
        XFlush(m_dpy);
    }
    void Type(const std::string& text) {
        for (char c : text) {
            KeySym sym = static_cast<unsigned char>(c);  // Latin-1 keysyms are the characters
            if (c == ' ') sym = XK_space;
            Key({}, sym);
        }
    }

private:
    void Press(KeySym sym, bool down) {
        bool shift;
        if (const KeyCode code = Code(sym, &shift)) XTestFakeKeyEvent(m_dpy, code, down, CurrentTime);
    }
    KeyCode Code(KeySym sym, bool* shift) {
        const KeyCode code = XKeysymToKeycode(m_dpy, sym);
        *shift = code && XkbKeycodeToKeysymCompat(code, 0) != sym && XkbKeycodeToKeysymCompat(code, 1) == sym;
        return code;
    }
    KeySym XkbKeycodeToKeysymCompat(KeyCode code, int index) {
        int per = 0;
        KeySym* syms = XGetKeyboardMapping(m_dpy, code, 1, &per);
        const KeySym s = syms && index < per ? syms[index] : NoSymbol;
        if (syms) XFree(syms);
        return s;
    }
    Display* m_dpy;
};

// qubo-devsim as a process; its stdin is the control channel.
class Simulator {
public:
    bool Start(const std::string& bin, const fs::path& ports, const fs::path& log, const fs::path& requests) {
        m_proc = Spawn({bin, "--ports-dir", ports.string(), "--log", requests.string(), "--usb", kUsbModel, "--lan",
                        std::string("A2@50001:pass"), "--bind", kLanIp, "--udp", kLanIp, "--restart-ms",
                        std::to_string(kRestartMs)},
                       nullptr, log, true, true);
        if (m_proc.pid <= 0) return false;
        for (;;) {
            const std::string line = ReadLine(m_proc.out, 10s);
            if (line.empty()) return false;
            if (line == "ready all") return true;
            std::istringstream s(line);
            std::string ready, via, serial;
            s >> ready >> via >> serial;
            if (via == "usb") usb = serial;
            if (via == "lan") lan = serial;
        }
    }
    std::string Command(const std::string& line) {
        const std::string l = line + "\n";
        if (::write(m_proc.in, l.data(), l.size()) != static_cast<ssize_t>(l.size())) return "(no simulator)";
        return ReadLine(m_proc.out, 3s);
    }
    void End() {
        if (m_proc.in >= 0) ::close(m_proc.in);
        m_proc.in = -1;
        Stop(m_proc.pid, 3000ms);
        m_proc.pid = -1;
        if (m_proc.out >= 0) ::close(m_proc.out);
        m_proc.out = -1;
    }
    ~Simulator() { End(); }
    std::string usb, lan;

private:
    Spawned m_proc;
};

struct Options {
    uint64_t seed = 1;
    double seconds = 60;
    bool keep = false;
    bool verbose = false;
    bool fullStacks = false;
    bool windowManager = false;
    bool slow = false;
    std::string app = QUBO_APP_BIN;
    std::string devsim = QUBO_DEVSIM_BIN;
    std::string lsanSuppressions = QUBO_LSAN_SUPP;
};

// The random choices. Every step draws the same count of numbers, so a seed
// gives the same draws whatever the program did.
class Draws {
public:
    explicit Draws(uint64_t seed) : m_rng(seed) {}
    std::array<double, 6> Next() {
        std::array<double, 6> d;
        for (double& v : d) v = static_cast<double>(m_rng() >> 11) * 0x1.0p-53;
        return d;
    }

private:
    std::mt19937_64 m_rng;
};

size_t Pick(double r, size_t n) { return std::min(n - 1, static_cast<size_t>(r * static_cast<double>(n))); }

const std::vector<std::string> kTexts = {
    "pass", "pass", "abc", "1", "0", "12345", "999999", "-1", "10.77.0.10", "127.0.0.1", "192.168.1.20",
    "mail.example.com", "user name", "50001", "a.b", "x", "00:00", "2026", std::string(70, 'w'),
};
const std::vector<std::string> kCommands = {"*", "RUINF", "RNSRV", "RNETP", "EBSTS", "ELOGS", "RCURP", "RWARP",
                                            "RDTIM", "WUINF", "WNSRV", "EINIT", "EISUC", "RWLAN", "WWARP"};

struct KeyChoice {
    std::vector<KeySym> mods;
    KeySym sym;
    const char* name;
};
// Not Alt+f: the file menu holds only the exit command (see Step).
const std::vector<KeyChoice> kKeys = {
    {{}, XK_Return, "Return"},         {{}, XK_Escape, "Escape"},
    {{}, XK_Tab, "Tab"},               {{XK_Shift_L}, XK_Tab, "Shift+Tab"},
    {{}, XK_space, "space"},           {{}, XK_Up, "Up"},
    {{}, XK_Down, "Down"},             {{}, XK_Left, "Left"},
    {{}, XK_Right, "Right"},           {{}, XK_Page_Up, "Page_Up"},
    {{}, XK_Page_Down, "Page_Down"},   {{}, XK_Home, "Home"},
    {{}, XK_End, "End"},               {{}, XK_Delete, "Delete"},
    {{}, XK_BackSpace, "BackSpace"},   {{}, XK_F10, "F10"},
    {{}, XK_F1, "F1"},                 {{XK_Shift_L}, XK_F10, "Shift+F10"},
    {{}, XK_Menu, "Menu"},             {{XK_Control_L}, XK_a, "Ctrl+a"},
    {{XK_Control_L}, XK_c, "Ctrl+c"},  {{XK_Control_L}, XK_v, "Ctrl+v"},
    {{XK_Alt_L}, XK_o, "Alt+o"},       {{XK_Alt_L}, XK_Down, "Alt+Down"},
    {{XK_Control_L}, XK_Tab, "Ctrl+Tab"}, {{XK_Alt_L}, XK_h, "Alt+h"},
    {{}, XK_1, "1"},
    {{}, XK_9, "9"},                   {{}, XK_a, "a"},
};

class RandomRun {
public:
    explicit RandomRun(Options o) : m_o(std::move(o)) {}
    ~RandomRun() {
        if (m_app > 0) Stop(m_app, 3000ms);
        m_sim.End();
        StopWindowManager(m_wm);
        if (m_dpy) XCloseDisplay(m_dpy);
        Stop(m_xvfb, 3000ms);
        std::error_code ec;
        if (!m_failed && !m_o.keep && !m_work.empty()) fs::remove_all(m_work, ec);
    }

    int Execute() {
        if (!SetUp()) {
            m_failed = true;
            std::fprintf(stderr, "random run: cannot set up (%s); files kept in %s\n", m_why.c_str(), m_work.c_str());
            return 2;
        }
        if (!StartApp()) return Fail("the program did not show its main window within 60 s");
        const auto start = Clock::now();
        const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(m_o.seconds));
        Draws draws(m_o.seed);
        while (Clock::now() < end) {
            ++m_step;
            EndLanRefusals();
            Step(draws.Next());
            if (!Watch()) return Fail(m_why);
        }
        if (!Close()) return Fail(m_why);
        std::printf("random run: seed %llu, %.0f s, %d steps, %d device events, %d program starts, %d launches "
                    "caught (launched.log), %d USB and %d LAN requests: passed\n",
                    static_cast<unsigned long long>(m_o.seed), m_o.seconds, m_step, m_deviceEvents, m_starts,
                    Launches(), Requests("usb"), Requests("lan"));
        return 0;
    }

private:
    bool SetUp() {
        std::string t = (fs::temp_directory_path() / "qubo-random-XXXXXX").string();
        if (!::mkdtemp(t.data())) return SetupError("mkdtemp");
        m_work = t;
        for (const char* d : {"home/.config", "home/.local/share/applications", "home/.cache", "run", "ports", "bin",
                              "xdg-data", "xdg-config"})
            fs::create_directories(m_work / d);
        fs::permissions(m_work / "run", fs::perms::owner_all, fs::perm_options::replace);
        m_actions.open(m_work / "actions.log");

        // Nothing the program opens starts for real: every opener only logs.
        const std::string stub = "#!/bin/sh\necho \"$(basename \"$0\") $*\" >> '" + (m_work / "launched.log").string() +
                                 "'\n";
        for (const char* name : {"xdg-open", "x-www-browser", "www-browser", "sensible-browser", "firefox",
                                 "chromium", "gio", "gnome-open", "kde-open"}) {
            std::ofstream(m_work / "bin" / name) << stub;
            fs::permissions(m_work / "bin" / name, fs::perms::owner_all);
        }
        // The system's data (icons, MIME types, schemas) without its desktop
        // entries, so that GTK's own opener (gtk_show_uri) finds only this one.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator("/usr/share", ec))
            if (e.path().filename() != "applications")
                fs::create_directory_symlink(e.path(), m_work / "xdg-data" / e.path().filename(), ec);

        std::ofstream(m_work / "home/.local/share/applications/run-opener.desktop")
            << "[Desktop Entry]\nType=Application\nName=Run opener\nExec=" << (m_work / "bin" / "xdg-open").string()
            << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;text/plain;application/pdf;"
               "application/octet-stream;\n";
        std::ofstream(m_work / "home/.config/mimeapps.list")
            << "[Default Applications]\nx-scheme-handler/http=run-opener.desktop\n"
               "x-scheme-handler/https=run-opener.desktop\ntext/html=run-opener.desktop\n"
               "text/plain=run-opener.desktop\napplication/pdf=run-opener.desktop\n";

        if (!EnterPrivateNetwork()) return SetupError("no private network namespace (needs root or user namespaces)");
        // The LAN device sits on a veth pair, where the program's search finds it.
        const fs::path ipLog = m_work / "ip.log";
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"ip", "link", "add", "q0", "type", "veth", "peer", "name", "q1"},
              {"ip", "addr", "add", "10.77.0.1/24", "dev", "q0"},
              {"ip", "addr", "add", std::string(kLanIp) + "/24", "dev", "q1"},
              {"ip", "link", "set", "q0", "up"},
              {"ip", "link", "set", "q1", "up"}})
            if (!Run(args, ipLog)) return SetupError("ip " + args[1] + " " + args[2] + ": " + ReadFile(ipLog));

        if (!StartXvfb()) return false;
        if (!m_sim.Start(m_o.devsim, m_work / "ports", m_work / "devsim.err", m_work / "requests.log"))
            return SetupError("the simulator did not start: " + ReadFile(m_work / "devsim.err"));
        // Recorded-data sending on, with a send time: its pickers open with a value.
        for (const std::string& serial : {m_sim.usb, m_sim.lan})
            for (const char* setting : {"SUCP.ENABLE 1", "SUCP.EVT1 110930"})
                if (m_sim.Command("set " + serial + " " + setting).rfind("ok", 0) != 0)
                    return SetupError("the simulator did not take " + std::string(setting));
        if (m_o.slow)
            for (const std::string& serial : {m_sim.usb, m_sim.lan}) SetSlow(serial, true);
        return WriteAddressList();
    }

    // The user's address list already holds the LAN device with its password,
    // so that the LAN pages talk to it; the reject-login event covers a wrong one.
    bool WriteAddressList() {
        const fs::path folder = m_work / "home/Documents/Norvane Corp/Qubo for Windows";
        fs::create_directories(folder);
        SetAddressListFile(folder / "AddrList.dat");
        AddressListEntry e;
        e.SetAddress(u"10.77.0.10");
        e.nPort = 50001;
        e.dwSerial = static_cast<uint32_t>(std::stoul(m_sim.lan, nullptr, 16));
        e.SetPasswd(u"pass");
        e.wModel = u':';
        e.SetName(u"Qubo-A2");
        if (SaveAddressList({e}) != 1) return SetupError("cannot write the address list");
        return true;
    }

    bool StartXvfb() {
        int p[2];
        if (::pipe2(p, O_CLOEXEC) != 0) return SetupError("pipe");
        const Spawned x = Spawn({"Xvfb", "-displayfd", std::to_string(p[1]), "-screen", "0", "1280x1024x24",
                                 "-nolisten", "tcp"},
                                nullptr, m_work / "xvfb.err", false, false, p[1]);
        ::close(p[1]);
        m_xvfb = x.pid;
        const std::string number = ReadLine(p[0], 15s);
        ::close(p[0]);
        if (m_xvfb <= 0 || number.empty()) return SetupError("Xvfb did not start: " + ReadFile(m_work / "xvfb.err"));
        m_display = ":" + number;
        XSetErrorHandler(IgnoreXErrors);
        m_dpy = XOpenDisplay(m_display.c_str());
        if (!m_dpy) return SetupError("cannot open display " + m_display);
        int ev, err, major, minor;
        if (!XTestQueryExtension(m_dpy, &ev, &err, &major, &minor)) return SetupError("no XTEST on the display");
        m_screen.emplace(m_dpy);
        m_input.emplace(m_dpy);
        if (m_o.windowManager) {
            m_wm = StartWindowManager(m_dpy);
            if (m_wm <= 0) return SetupError("openbox did not start on " + m_display);
            m_screen->SetManaged(true);
        }
        ShowSecondWindow();
        return true;
    }

    // Another program's window beside the utility's, to switch to and from.
    void ShowSecondWindow() {
        const int screen = DefaultScreen(m_dpy);
        m_second = XCreateSimpleWindow(m_dpy, DefaultRootWindow(m_dpy), kSecondX, kSecondY, kSecondW, kSecondH, 0,
                                       BlackPixel(m_dpy, screen), WhitePixel(m_dpy, screen));
        XStoreName(m_dpy, m_second, kSecondTitle);
        XSizeHints hints{};
        hints.flags = PPosition | USPosition;
        hints.x = kSecondX;
        hints.y = kSecondY;
        XSetWMNormalHints(m_dpy, m_second, &hints);
        // An Alt+F4 that reaches it asks it to close, which it ignores; without
        // the protocol the window manager would kill the driver's connection.
        Atom closeProtocol = XInternAtom(m_dpy, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(m_dpy, m_second, &closeProtocol, 1);
        XMapWindow(m_dpy, m_second);
        XFlush(m_dpy);
        m_screen->SetIgnored(m_second);
    }

    // A slow device: long restarts and late answers for a while, or back to usual.
    void SetSlow(const std::string& serial, bool slow) {
        const std::string restart =
            "restart-ms " + serial + " " + std::to_string(slow ? kSlowRestartMs : kRestartMs);
        Log("device: " + restart + " -> " + m_sim.Command(restart));
        if (!slow) return;
        const std::string late = "fault " + serial + " * delay 2000 6";
        Log("device: " + late + " -> " + m_sim.Command(late));
    }

    bool StartApp() {
        ++m_starts;
        const fs::path home = m_work / "home";
        std::vector<std::string> env = {
            "PATH=" + (m_work / "bin").string() + ":/usr/bin:/bin",
            "DISPLAY=" + m_display,
            "HOME=" + home.string(),
            "XDG_CONFIG_HOME=" + (home / ".config").string(),
            "XDG_DATA_HOME=" + (home / ".local/share").string(),
            "XDG_CACHE_HOME=" + (home / ".cache").string(),
            "XDG_RUNTIME_DIR=" + (m_work / "run").string(),
            "XDG_DATA_DIRS=" + (m_work / "xdg-data").string(),
            "XDG_CONFIG_DIRS=" + (m_work / "xdg-config").string(),
            "QUBO_USB_PORTS_DIR=" + (m_work / "ports").string(),
            "TZ=Asia/Tokyo",
            "LANG=C.UTF-8",
            "NO_AT_BRIDGE=1",
            "GSETTINGS_BACKEND=memory",
            "GIO_USE_VFS=local",
            std::string("ASAN_OPTIONS=detect_leaks=1:abort_on_error=0") +
                (m_o.fullStacks ? ":fast_unwind_on_malloc=0:malloc_context_size=60" : ""),
            "LSAN_OPTIONS=print_suppressions=0:suppressions=" + m_o.lsanSuppressions,
            "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1",
        };
        const Spawned app = Spawn({m_o.app}, &env, m_work / "app.err", false, false);
        m_app = app.pid;
        if (m_app <= 0) return false;
        Log("start the program (pid " + std::to_string(m_app) + ")");
        const auto end = Clock::now() + 60s;
        while (Clock::now() < end) {
            if (const Window w = m_screen->MainFrame()) {
                m_mainFrame = w;
                m_startThreads = Threads();
                m_threadSince.clear();
                m_boxSince.reset();
                m_lastAnswer = Clock::now();
                m_pingSent = {};
                return true;
            }
            if (!Alive()) return false;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    void Log(const std::string& what) {
        char head[64];
        std::snprintf(head, sizeof head, "%6d %8.2f ", m_step, m_since ? Seconds(Clock::now() - *m_since) : 0.0);
        if (!m_since) m_since = Clock::now();
        m_actions << head << what << '\n';
        m_actions.flush();
        if (m_o.verbose) std::printf("%s%s\n", head, what.c_str());
    }

    // One random action, then a random pause.
    void Step(const std::array<double, 6>& d) {
        const std::vector<TopWindow> windows = m_screen->Windows();
        const TopWindow* top = windows.empty() ? nullptr : &windows.back();
        const bool dialog = top && top->title != kMainTitle;
        // A dialog on top is answered more often with the keys a user would use.
        const double r = d[0];
        if (r < 0.06) {
            DeviceEvent(d[1], d[2], d[3]);
        } else if (r < 0.10 && top && top->title == kMainTitle) {
            // A LAN read starts only from the device list; random clicks seldom get there.
            LanRead(*top, d[1], d[2]);
        } else if (r < 0.15 && top && top->title == kMainTitle) {
            Sequence(*top, r, d[1], d[2]);
        } else if (r >= 0.15 && r < 0.17) {
            // Whatever is open: a desktop's requests come at any moment.
            DesktopAction(top, d[1]);
        } else if (top && top->title == kPasswordTitle && d[4] < 0.6) {
            const char* password = d[1] < 0.8 ? "pass" : "abc";
            Log(std::string("type \"") + password + "\" and Return in \"" + top->title + "\"");
            m_input->Type(password);
            m_input->Key({}, XK_Return);
        } else if (top && top->overrideRedirect && top->h < 60 && d[4] < 0.9) {
            // A one-line menu is the file menu, whose only command ends the
            // program: a user seldom takes it, and each start costs the run seconds.
            Log("Escape in a one-line menu");
            m_input->Key({}, XK_Escape);
        } else if (!top) {
            Log("no window shown");
        } else if (r < (dialog ? 0.45 : 0.55)) {
            // Mostly the top window; sometimes another of the program's windows.
            const TopWindow& w = d[4] < 0.85 ? *top : windows[Pick(d[5], windows.size())];
            const int x = w.x + static_cast<int>(d[1] * (w.w - 1)), y = w.y + static_cast<int>(d[2] * (w.h - 1));
            const unsigned button = d[3] < 0.85 ? 1 : 3;
            const int times = d[3] < 0.12 ? 2 : 1;
            Log("click " + std::to_string(button) + "x" + std::to_string(times) + " at " + std::to_string(x) + "," +
                std::to_string(y) + " in \"" + w.title + "\"");
            m_input->Click(x, y, button, times);
        } else if (r < (dialog ? 0.70 : 0.80)) {
            const KeyChoice& k = kKeys[Pick(d[1], kKeys.size())];
            Log(std::string("key ") + k.name + " in \"" + top->title + "\"");
            m_input->Key(k.mods, k.sym);
        } else if (r < (dialog ? 0.85 : 0.93)) {
            const std::string& text = kTexts[Pick(d[1], kTexts.size())];
            const bool enter = d[2] < 0.3;
            Log("type \"" + text + "\"" + (enter ? " and Return" : "") + " in \"" + top->title + "\"");
            m_input->Type(text);
            if (enter) m_input->Key({}, XK_Return);
        } else {
            const bool escape = d[1] < 0.5;
            Log(std::string(escape ? "Escape" : "Return") + " in \"" + top->title + "\"");
            m_input->Key({}, escape ? XK_Escape : XK_Return);
        }
        Wait(std::chrono::milliseconds(30 + static_cast<int>(d[5] * 400)));
    }

    // Shows the LAN tab and opens the device in a row of the list with a
    // double-click or a click and Return. The first row is mostly the
    // simulator's device; others appear when the random input adds addresses.
    void LanRead(const TopWindow& frame, double how, double which) {
        const bool doubleClick = how < 0.7;
        const int row = which < 0.6 ? 0 : which < 0.8 ? 1 : 2;
        Log(std::string("LAN tab, then ") + (doubleClick ? "double-click" : "click and Return") +
            " on row " + std::to_string(row + 1) + " of the device list");
        m_input->Click(frame.x + kLanTabX, frame.y + kLanTabY, 1, 1);
        // The search's small window that may come up meanwhile lies below the list.
        Wait(300ms);
        Shot("lan-tab.png");
        m_input->Click(frame.x + kLanRowX, frame.y + kLanRowY + row * kLanRowHeight, 1, doubleClick ? 2 : 1);
        if (!doubleClick) m_input->Key({}, XK_Return);
    }

    // What random input seldom strings together: an edit left open while the
    // program is told to end, a changed value sent, and the menu's device search.
    void Sequence(const TopWindow& frame, double r, double what, double where) {
        const std::string& text = kTexts[Pick(what, kTexts.size())];
        const int valueY = where < 0.5 ? kNameValueY : kDescValueY;
        if (r < 0.105) {
            Log("type \"" + text + "\" into a value of the USB device page, no Return, then File > Exit");
            EditUsbDevicePage(frame, valueY, text);
            m_input->Key({XK_Alt_L}, XK_f);
            Wait(200ms);
            m_input->Key({}, XK_x);
        } else if (r < 0.125) {
            Log("type \"" + text + "\" and Return into a value of the USB device page, then send");
            EditUsbDevicePage(frame, valueY, text);
            m_input->Key({}, XK_Return);
            Wait(150ms);
            m_input->Click(frame.x + kSendX, frame.y + kSendY, 1, 1);
        } else if (r < 0.135) {
            Log("Operation menu > device search");
            m_input->Key({XK_Alt_L}, XK_o);
            Wait(200ms);
            m_input->Key({}, XK_s);
        } else {
            const bool close = what < 0.5;
            Log(std::string("open the picker of the first send time on the USB recorded-data page") +
                (close ? ", then a close request to the main frame" : ""));
            for (auto [x, y] : {std::pair{kUsbTabX, kUsbTabY}, {kBasicTabX, kBasicTabY}, {kRecDataPageX, kRecDataPageY},
                                {kSendTimeX, kSendTimeY}, {kPickerButtonX, kPickerButtonY}}) {
                m_input->Click(frame.x + x, frame.y + y, 1, 1);
                Wait(150ms);
            }
            Wait(300ms);
            Shot("picker.png");
            if (close) m_screen->RequestClose(frame.id);
        }
    }

    // What the desktop does from outside the program: a close request to the
    // main frame (a taskbar's), the Alt key alone and its chords with the
    // window manager, or a click that gives the second window the focus.
    void DesktopAction(const TopWindow* top, double what) {
        const std::string on = top ? " (\"" + top->title + "\" on top)" : "";
        if (what < 0.35) {
            const Window frame = m_screen->MainFrame() ? m_screen->MainFrame() : m_mainFrame;
            if (!frame) return Log("no main frame to close" + on);
            Log("close request to the main frame" + on);
            m_screen->RequestClose(frame);
        } else if (what < 0.55) {
            Log("Alt alone" + on);
            m_input->Tap(XK_Alt_L);
        } else if (what < 0.75) {
            Log("Alt+Tab" + on);
            m_input->Key({XK_Alt_L}, XK_Tab);
        } else if (what < 0.85) {
            Log("Alt+F4" + on);
            m_input->Key({XK_Alt_L}, XK_F4);
        } else {
            Log("click in the second window" + on);
            m_input->Click(kSecondX + kSecondW / 2, kSecondY + kSecondH / 2, 1, 1);
        }
    }

    void EditUsbDevicePage(const TopWindow& frame, int valueY, const std::string& text) {
        for (auto [x, y] : {std::pair{kUsbTabX, kUsbTabY}, {kBasicTabX, kBasicTabY}, {kDevicePageX, kDevicePageY},
                            {kValueX, valueY}}) {
            m_input->Click(frame.x + x, frame.y + y, 1, 1);
            Wait(150ms);
        }
        Shot("usb-device-page.png");
        m_input->Type(text);
    }

    // With --keep, the screen the first time a sequence gets there, to see that its clicks land.
    void Shot(const std::string& name) {
        if (m_o.keep && !fs::exists(m_work / name)) SavePng(m_dpy, m_work / name);
    }

    // A refusal ends after a while, so that the rest of the run still talks to the LAN device.
    void EndLanRefusals() {
        for (auto [until, what] : {std::pair{&m_refuseUntil, "refuse "}, std::pair{&m_rejectUntil, "reject-login "}}) {
            if (*until == 0 || m_step < *until) continue;
            *until = 0;
            const std::string line = what + m_sim.lan + " off";
            Log("device: " + line + " -> " + m_sim.Command(line));
        }
    }

    void DeviceEvent(double a, double b, double c) {
        ++m_deviceEvents;
        const std::string& serial = b < 0.5 ? m_sim.usb : m_sim.lan;
        const std::string cmd = kCommands[Pick(c, kCommands.size())];
        const std::string count = std::to_string(1 + static_cast<int>(c * 7) % 3);
        std::string line;
        // Faults up to a draw of 0.74; those that can stall an exchange spoil one answer only.
        static const struct {
            double upTo;
            const char* what;
            bool once;
        } kFaults[] = {{0.40, "status 2-9", false}, {0.50, "delay 1500", false}, {0.58, "silent", true},
                       {0.64, "truncate", false},   {0.70, "badsum", false},     {0.74, "oversize 3000", true}};
        if (a < 0.25) {
            line = (m_usbAttached ? "detach " : "attach ") + m_sim.usb;
            m_usbAttached = !m_usbAttached;
        } else if (a < 0.74) {
            const auto* f = std::find_if(std::begin(kFaults), std::end(kFaults), [&](const auto& k) { return a < k.upTo; });
            line = "fault " + serial + " " + cmd + " " + f->what + " " + (f->once ? std::string("1") : count);
        } else if (a < 0.82) {
            line = "clear-faults " + serial;
        } else if (a < 0.88) {
            line = std::string("refuse ") + m_sim.lan + (b < 0.25 ? " on" : " off");
            m_refuseUntil = b < 0.25 ? m_step + kLanRefusalSteps : 0;
        } else if (a < 0.92) {
            line = std::string("reject-login ") + m_sim.lan + (b < 0.25 ? " on" : " off");
            m_rejectUntil = b < 0.25 ? m_step + kLanRefusalSteps : 0;
        } else if (a < 0.94) {
            line = "event " + serial + " 0 power on";
        } else if (a < 0.96) {
            SetSlow(serial, b < 0.6);
            return;
        } else {
            line = "status " + serial + " AC " + (b < 0.25 ? "0" : "1");
        }
        const std::string answer = m_sim.Command(line);
        Log("device: " + line + " -> " + answer);
    }

    // Waits, watching the program.
    void Wait(std::chrono::milliseconds d) {
        const auto end = Clock::now() + d;
        while (Clock::now() < end && Watch()) std::this_thread::sleep_for(10ms);
    }

    bool Alive() {
        if (m_app <= 0) return false;
        int st = 0;
        if (::waitpid(m_app, &st, WNOHANG) != m_app) return true;
        m_app = -1;
        m_exitStatus = st;
        return false;
    }

    // False (with m_why) when the run has found a fault.
    bool Watch() {
        const std::string err = ReadFile(m_work / "app.err");
        if (std::string line = StderrFault(err); !line.empty()) return Why("stderr: " + line);
        for (const auto& w : m_screen->Windows()) {
            std::string lower = w.title;
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
            if (lower.find("debug alert") != std::string::npos || lower.find("assert") != std::string::npos)
                return Why("a wxWidgets assertion dialog: \"" + w.title + "\"");
        }
        if (!Alive()) {
            if (!CleanExit()) return false;
            // The random input may pick the exit command: a user's close; it starts again.
            Log("the program closed itself with exit code 0");
            if (!StartApp()) return Why("the program did not show its main window again within 60 s");
            return true;
        }
        return Ping() && Ends();
    }

    // An exchange that does not end: the progress box (a small window with a
    // caption and no title), or a thread of the program's own that started
    // after its window came up (a worker or a search), there for kBusyLimit.
    bool Ends() {
        const auto now = Clock::now();
        if (now < m_nextEndsCheck) return true;
        m_nextEndsCheck = now + 500ms;
        bool box = false;
        for (const auto& w : m_screen->Windows()) box |= !w.overrideRedirect && w.title.empty() && w.h < 200;
        if (!box) {
            m_boxSince.reset();
        } else if (!m_boxSince) {
            m_boxSince = now;
        } else if (now - *m_boxSince > kBusyLimit) {
            return Why("a progress box has been shown for " + std::to_string(static_cast<int>(Seconds(now - *m_boxSince))) +
                       " s");
        }
        std::map<int, Clock::time_point> alive;
        for (int tid : WorkerThreads()) {
            const auto it = m_threadSince.find(tid);
            const Clock::time_point since = it == m_threadSince.end() ? now : it->second;
            if (now - since > kBusyLimit)
                return Why("a thread of the program (a worker or a search) has run for " +
                           std::to_string(static_cast<int>(Seconds(now - since))) + " s");
            alive.emplace(tid, since);
        }
        m_threadSince = std::move(alive);
        return true;
    }

    // The program's threads named as the program is (GLib and GTK name theirs),
    // but for the main thread and those there when the window came up.
    std::vector<int> WorkerThreads() {
        std::vector<int> out;
        if (m_app <= 0) return out;
        const fs::path tasks = "/proc/" + std::to_string(m_app) + "/task";
        const std::string name = ReadFile(tasks / std::to_string(m_app) / "comm");
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(tasks, ec)) {
            const int tid = std::atoi(e.path().filename().c_str());
            if (tid == m_app || m_startThreads.count(tid) || ReadFile(e.path() / "comm") != name) continue;
            out.push_back(tid);
        }
        return out;
    }

    std::set<int> Threads() {
        std::set<int> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(m_app) + "/task", ec))
            out.insert(std::atoi(e.path().filename().c_str()));
        return out;
    }

    // The event loop answers _NET_WM_PING; one that does not for 10 s has stopped.
    bool Ping() {
        const auto now = Clock::now();
        for (long stamp : m_screen->PingAnswers())
            if (m_pingSent && stamp == m_pingStamp) {
                m_lastAnswer = now;
                m_pingSent.reset();
            }
        // A frame destroyed on the way out answers nothing.
        if (m_pingSent && !m_screen->Exists(m_mainFrame)) {
            m_pingSent.reset();
            m_mainFrame = 0;
        }
        if (m_pingSent && now - *m_pingSent > kHangLimit)
            return Why("the event loop did not answer for " +
                       std::to_string(static_cast<int>(Seconds(now - *m_pingSent))) + " s");
        if (!m_pingSent && now - m_lastAnswer > 500ms) {
            // The main frame answers also while it is hidden; once it is gone there is nothing to ask.
            if (const Window w = m_screen->MainFrame()) m_mainFrame = w;
            if (m_screen->Exists(m_mainFrame)) {
                m_screen->SendPing(m_mainFrame, ++m_pingStamp);
                m_pingSent = now;
            } else {
                m_mainFrame = 0;
            }
        }
        return true;
    }

    // Closes the program through its window; a window on top of it is closed
    // first, or its question answered, with Escape, Return or the close request in turn.
    bool Close() {
        Log("close the program");
        const auto end = Clock::now() + 60s;
        auto next = Clock::now();
        int tries = 0;
        while (Clock::now() < end) {
            if (!Alive()) break;
            if (Clock::now() >= next) {
                const auto windows = m_screen->Windows();
                if (!windows.empty() && windows.back().title != kMainTitle) {
                    const TopWindow& top = windows.back();
                    m_input->Move(top.x + top.w / 2, top.y + top.h / 2);
                    const int how = tries++ % 3;
                    Log(std::string(how == 0 ? "Escape" : how == 1 ? "Return" : "close request") + " in \"" +
                        top.title + "\"");
                    if (how == 2)
                        m_screen->SendClose(top.id);
                    else
                        m_input->Key({}, how == 0 ? XK_Escape : XK_Return);
                } else if (const Window w = m_screen->MainFrame()) {
                    m_screen->SendClose(w);
                }
                next = Clock::now() + 1s;
            }
            std::this_thread::sleep_for(20ms);
            const std::string err = ReadFile(m_work / "app.err");
            if (std::string line = StderrFault(err); !line.empty()) return Why("stderr: " + line);
            if (!Ping()) return false;
        }
        if (m_app > 0) return Why("the program did not close within 60 s of its window being closed");
        // The leak check runs at the exit.
        const std::string err = ReadFile(m_work / "app.err");
        if (std::string line = StderrFault(err); !line.empty()) return Why("stderr at exit: " + line);
        return CleanExit();
    }

    // False (with m_why) when the program that ended died of a signal or gave a code other than 0.
    bool CleanExit() {
        if (WIFSIGNALED(m_exitStatus)) return Why("the program died of signal " + std::to_string(WTERMSIG(m_exitStatus)));
        if (WEXITSTATUS(m_exitStatus) != 0)
            return Why("the program ended with exit code " + std::to_string(WEXITSTATUS(m_exitStatus)));
        return true;
    }

    int Launches() {
        const std::string l = ReadFile(m_work / "launched.log");
        return static_cast<int>(std::count(l.begin(), l.end(), '\n'));
    }

    // The requests the simulator's devices answered over one link, from its log ("SERIAL usb|lan REQUEST").
    int Requests(const std::string& via) {
        std::istringstream lines(ReadFile(m_work / "requests.log"));
        int n = 0;
        for (std::string serial, link, rest; lines >> serial >> link && std::getline(lines, rest);) n += link == via;
        return n;
    }

    bool Why(const std::string& why) {
        m_why = why;
        return false;
    }
    bool SetupError(const std::string& why) { return Why(why); }

    int Fail(const std::string& why) {
        m_failed = true;
        Log("FAILED: " + why);
        // A sanitizer's report is written as the program dies; let it finish.
        for (int i = 0; i < 50 && Alive(); ++i) std::this_thread::sleep_for(100ms);
        const bool shot = m_dpy && SavePng(m_dpy, m_work / "screen.png");
        const double at = m_since ? Seconds(Clock::now() - *m_since) : 0.0;
        std::fprintf(stderr,
                     "random run FAILED: %s\n"
                     "  seed %llu, step %d, %.1f s into the run (of %.0f s)\n"
                     "  reproduce: tools/random-run.sh --seed %llu --seconds %.0f%s\n"
                     "  kept in %s: app.err (the program's stderr), actions.log, requests.log (the devices'), devsim.err%s\n",
                     why.c_str(), static_cast<unsigned long long>(m_o.seed), m_step, at, m_o.seconds,
                     static_cast<unsigned long long>(m_o.seed), std::max(m_o.seconds, at + 5),
                     m_o.windowManager ? " --wm" : "", m_work.c_str(),
                     shot ? ", screen.png" : "");
        // The end of the program's stderr, where the report is.
        const std::string err = ReadFile(m_work / "app.err");
        std::fprintf(stderr, "---- end of the program's stderr ----\n%s\n",
                     err.substr(err.size() > 6000 ? err.size() - 6000 : 0).c_str());
        return 1;
    }

    Options m_o;
    fs::path m_work;
    std::ofstream m_actions;
    std::string m_display, m_why;
    Display* m_dpy = nullptr;
    std::optional<Screen> m_screen;
    std::optional<Input> m_input;
    Simulator m_sim;
    pid_t m_xvfb = -1, m_app = -1, m_wm = -1;
    int m_exitStatus = 0;
    int m_step = 0, m_deviceEvents = 0, m_starts = 0;
    int m_refuseUntil = 0, m_rejectUntil = 0;  // the step that ends the LAN device's refusal, 0 for none
    bool m_usbAttached = true, m_failed = false;
    Window m_second = 0;  // the driver's own window beside the program's
    std::optional<Clock::time_point> m_since, m_pingSent, m_boxSince;
    Clock::time_point m_nextEndsCheck;
    std::set<int> m_startThreads;                   // the program's threads when its window came up
    std::map<int, Clock::time_point> m_threadSince;  // the others, since they were first seen
    Clock::time_point m_lastAnswer;
    long m_pingStamp = 0;
    Window m_mainFrame = 0;
};

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--seed") {
            o.seed = std::strtoull(value().c_str(), nullptr, 10);
        } else if (a == "--seconds") {
            o.seconds = std::strtod(value().c_str(), nullptr);
        } else if (a == "--minutes") {
            o.seconds = 60 * std::strtod(value().c_str(), nullptr);
        } else if (a == "--keep") {
            o.keep = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--full-stacks") {
            o.fullStacks = true;
        } else if (a == "--wm") {
            o.windowManager = true;
        } else if (a == "--slow") {
            o.slow = true;
        } else if (a == "--app") {
            o.app = value();
        } else if (a == "--devsim") {
            o.devsim = value();
        } else {
            std::fprintf(stderr,
                         "usage: %s [--seed N] [--seconds S | --minutes M] [--wm] [--slow] [--keep] [--verbose] [--full-stacks] [--app BIN] "
                         "[--devsim BIN]\n",
                         argv[0]);
            return 2;
        }
    }
    if (o.seconds <= 0) o.seconds = 60;
    ::signal(SIGPIPE, SIG_IGN);
    RandomRun run(o);
    return run.Execute();
}
