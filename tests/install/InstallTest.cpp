// The product as a user gets it: installed with cmake --install into a
// temporary prefix, and packaged with CPack and unpacked into a temporary
// root. The installed utility is started from there, under the display, in
// this process's private network namespace, against the device simulator.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/PrivateNetwork.h"
#include "tests/support/X11Windows.h"
#include "vexacomm/Settings.h"

// Last: Xlib's macros must not meet the headers above.
#include <X11/Xlib.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const fs::path kBuild = QUBO_BUILD_DIR;
const fs::path kSource = QUBO_SOURCE_DIR;
// Built with Debian's hardening flags; the sanitised build cannot fortify.
constexpr bool kHardened = QUBO_HARDENED;
const fs::path kProgramDir = QUBO_PROGRAM_DIR;
const std::vector<std::string> kPrograms = {"Qubo_ZodozozUvo", "NvLauncher"};
const std::vector<std::string> kLibraries = {"libNvVexaComm.so", "libNvUdpSearch.so"};

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Starts a program (no shell) with its output, both streams, going to a file;
// the environment is the test's own unless one is given. -1 when it cannot start.
pid_t Spawn(std::vector<std::string> args, const fs::path& outputFile, std::vector<std::string>* env = nullptr) {
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (env) {
        for (auto& e : *env) envp.push_back(e.data());
        envp.push_back(nullptr);
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), env ? envp.data() : environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

struct Ran {
    int status = -1;
    std::string output;
};

// Runs a program to its end: its exit status and its output.
Ran RunProgram(std::vector<std::string> args, const fs::path& outputFile) {
    Ran ran;
    const pid_t pid = Spawn(std::move(args), outputFile);
    if (pid > 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ran.output = ReadFile(outputFile);
    return ran;
}

// A process of the test, ended when it goes out of scope.
class Child {
public:
    Child(std::vector<std::string> args, std::vector<std::string> env, const fs::path& outputFile)
        : m_pid(Spawn(std::move(args), outputFile, &env)) {}
    ~Child() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 500 && ::waitpid(m_pid, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(10ms);
        if (::waitpid(m_pid, &status, WNOHANG) == 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
        }
    }
    pid_t Pid() const { return m_pid; }
    // The exit status once the process has ended by itself within the limit; nothing else.
    std::optional<int> Ended(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (m_pid > 0 && std::chrono::steady_clock::now() < end) {
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(20ms);
        }
        return std::nullopt;
    }

private:
    pid_t m_pid;
};

// The command run in a mount namespace of its own in which the password
// database holds only the given lines (and no other source of users).
std::vector<std::string> WithPasswordFile(const fs::path& folder, const std::string& lines,
                                          std::vector<std::string> command) {
    std::ofstream(folder / "passwd") << lines;
    std::ofstream(folder / "nsswitch.conf") << "passwd: files\ngroup: files\n";
    std::vector<std::string> wrapped = {
        "unshare", "-m", "--propagation", "private", "sh", "-c",
        "mount --bind \"$0\" /etc/passwd && mount --bind \"$1\" /etc/nsswitch.conf && shift && exec \"$@\"",
        (folder / "passwd").string(), (folder / "nsswitch.conf").string()};
    wrapped.insert(wrapped.end(), command.begin(), command.end());
    return wrapped;
}

// The files below a folder, as paths relative to it.
std::vector<std::string> FilesBelow(const fs::path& folder) {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) files.push_back(fs::relative(e.path(), folder));
    std::sort(files.begin(), files.end());
    return files;
}

// Asks a top-level window to close, as its title bar's close button does.
void AskToClose(Display* dpy, Window window) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, window, False, NoEventMask, &e);
    XFlush(dpy);
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// The library search path a file names (RUNPATH, else RPATH); nullopt when it names none.
std::optional<std::string> SearchPathOf(const fs::path& file, const fs::path& log) {
    const Ran ran = RunProgram({"readelf", "-d", file.string()}, log);
    EXPECT_EQ(ran.status, 0) << ran.output;
    for (const char* tag : {"(RUNPATH)", "(RPATH)"}) {
        const size_t at = ran.output.find(tag);
        if (at == std::string::npos) continue;
        const size_t open = ran.output.find('[', at);
        const size_t close = open == std::string::npos ? open : ran.output.find(']', open);
        if (close == std::string::npos) continue;
        return ran.output.substr(open + 1, close - open - 1);
    }
    return std::nullopt;
}

// The value of each "Name: value" line of a control file or a dpkg-deb --field answer.
std::map<std::string, std::string> FieldsOf(const std::string& text) {
    std::map<std::string, std::string> fields;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t colon = line.find(": ");
        if (colon != std::string::npos && !line.empty() && line[0] != ' ') fields[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return fields;
}

// A time as a Debian changelog and tar --full-time --utc write it.
std::string FormatUtc(long long epoch, const char* format) {
    const std::time_t t = static_cast<std::time_t>(epoch);
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char text[64];
    std::strftime(text, sizeof text, format, &tm);
    return text;
}

// The mtime field of every member header of an ar archive (a .deb).
std::vector<long long> ArMemberTimes(const std::string& archive) {
    std::vector<long long> times;
    size_t at = 8;  // "!<arch>\n"
    while (at + 60 <= archive.size()) {
        times.push_back(std::atoll(archive.substr(at + 16, 12).c_str()));
        const size_t size = static_cast<size_t>(std::atoll(archive.substr(at + 48, 10).c_str()));
        at += 60 + size + size % 2;
    }
    return times;
}

class InstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string t = (fs::temp_directory_path() / "qubo-install-XXXXXX").string();
        ASSERT_NE(::mkdtemp(t.data()), nullptr);
        work = t;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(work, ec);
    }

    // cmake --install into <work>/prefix; the prefix.
    fs::path InstallIntoPrefix() {
        const fs::path prefix = work / "prefix";
        const Ran ran = RunProgram({QUBO_CMAKE, "--install", kBuild.string(), "--prefix", prefix.string()}, work / "install.log");
        EXPECT_EQ(ran.status, 0) << ran.output;
        return prefix;
    }

    // cpack -G DEB into <work>/<folder>; the package file.
    fs::path BuildPackage(const std::string& folder = "package") {
        const fs::path out = work / folder;
        const Ran ran = RunProgram({QUBO_CPACK, "-G", "DEB", "--config", (kBuild / "CPackConfig.cmake").string(), "-B",
                             out.string()},
                            work / "cpack.log");
        EXPECT_EQ(ran.status, 0) << ran.output;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(out, ec))
            if (e.path().extension() == ".deb") return e.path();
        ADD_FAILURE() << "no .deb in " << out << "\n" << ran.output;
        return {};
    }

    // dpkg-deb -x into <work>/root; the installed prefix inside it.
    fs::path UnpackPackage(const fs::path& deb) {
        const fs::path root = work / "root";
        const Ran ran = RunProgram({"dpkg-deb", "-x", deb.string(), root.string()}, work / "unpack.log");
        EXPECT_EQ(ran.status, 0) << ran.output;
        return root / "usr";
    }

    // Where the utility learns its home folder from.
    enum class HomeFrom { Environment, PasswordEntry };

    // Starts <prefix>/bin/Qubo_ZodozozUvo against a simulated USB device and
    // checks that it shows its window and reads the device.
    void RunInstalledUtility(const fs::path& prefix, HomeFrom homeFrom = HomeFrom::Environment) {
        const fs::path home = work / "home", run = work / "run", ports = work / "ports";
        fs::create_directories(home);
        fs::create_directories(ports);
        fs::create_directories(run);
        fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
        std::ofstream(work / "devices.txt") << "50730077 UINF.NAME=Installed One\n";

        const char* devsim = std::getenv("QUBO_DEVSIM_BIN");
        ASSERT_NE(devsim, nullptr);
        const std::vector<std::string> simEnv = {"PATH=/usr/bin:/bin"};
        Child sim({devsim, "--ports-dir", ports.string(), "--usb", "B1:50730077", "--settings",
                   (work / "devices.txt").string(), "--no-control"},
                  simEnv, work / "devsim.out");
        ASSERT_GT(sim.Pid(), 0);
        ASSERT_TRUE(WaitFor([&] { return ReadFile(work / "devsim.out").find("ready all") != std::string::npos; }, 10s))
            << ReadFile(work / "devsim.out");

        // Only what a user's session would give it: no library path, nothing of the build.
        const char* display = std::getenv("DISPLAY");
        ASSERT_NE(display, nullptr) << "run under xvfb-run";
        std::vector<std::string> env = UtilityEnvironment(display, run, ports);
        std::vector<std::string> command = {(prefix / "bin" / "Qubo_ZodozozUvo").string()};
        if (homeFrom == HomeFrom::Environment) {
            env.push_back("HOME=" + home.string());
            env.push_back("XDG_CONFIG_HOME=" + (home / ".config").string());
        } else {
            // As a service manager may start it: no HOME, the home only in the user's entry.
            command = WithPasswordFile(work, PasswordLine(home), command);
        }
        Display* dpy = XOpenDisplay(nullptr);
        ASSERT_NE(dpy, nullptr);
        const fs::path exportFile = home / "Documents" / "Norvane Corp" / "Qubo for Windows" / "QuboSettings.txt";
        {
            Child app(command, env, work / "app.out");
            ASSERT_GT(app.Pid(), 0);
            std::string title;
            EXPECT_TRUE(WaitFor(
                [&] {
                    title = MappedWindowTitle(dpy, app.Pid(), 300).value_or("");
                    return title == "Qubo 設定ユーティリティ";
                },
                30s))
                << "title \"" << title << "\"\n"
                << ReadFile(work / "app.out");
            EXPECT_TRUE(WaitFor(
                [&] { return ReadFile(exportFile).find("Serial=50730077\r\n") != std::string::npos; }, 30s))
                << ReadFile(work / "app.out");
            EXPECT_NE(ReadFile(exportFile).find("DevName=Installed One\r\n"), std::string::npos);
        }
        XCloseDisplay(dpy);
        // The profile went to the home's configuration folder.
        EXPECT_TRUE(fs::is_directory(home / ".config" / "NORVANE CORPORATION"));
    }

    // The environment of a user's session, without HOME and XDG_CONFIG_HOME.
    static std::vector<std::string> UtilityEnvironment(const char* display, const fs::path& run, const fs::path& ports) {
        std::vector<std::string> env = {
            "PATH=/usr/bin:/bin",
            "DISPLAY=" + std::string(display),
            "XDG_RUNTIME_DIR=" + run.string(),
            "QUBO_USB_PORTS_DIR=" + ports.string(),
            "TZ=Asia/Tokyo",
            "ASAN_OPTIONS=detect_leaks=0",
        };
        if (const char* xauth = std::getenv("XAUTHORITY")) env.push_back("XAUTHORITY=" + std::string(xauth));
        return env;
    }

    // This user's line of the password database, with the given home folder.
    static std::string PasswordLine(const fs::path& home) {
        return "qubo-test:x:" + std::to_string(::getuid()) + ":" + std::to_string(::getgid()) + "::" + home.string() +
               ":/bin/sh\n";
    }

    fs::path work;
};

TEST_F(InstallTest, ThePrefixHoldsTheProgramsBesideTheirLibrariesAndTheUtilityRunsFromIt) {
    const fs::path prefix = InstallIntoPrefix();
    ASSERT_FALSE(HasFailure());
    for (const auto& program : kPrograms) {
        const fs::path installed = prefix / kProgramDir / program;
        EXPECT_TRUE(fs::is_regular_file(installed)) << installed;
        EXPECT_EQ(::access(installed.c_str(), X_OK), 0) << installed;
        // The link in bin leads to the program folder, where the program looks for its companions.
        const fs::path link = prefix / "bin" / program;
        ASSERT_TRUE(fs::is_symlink(link)) << link;
        EXPECT_EQ(fs::canonical(link), fs::canonical(installed));
        EXPECT_TRUE(fs::read_symlink(link).is_relative()) << fs::read_symlink(link);
        // The two libraries resolve from the program folder, not from the build.
        const Ran ldd = RunProgram({"ldd", installed.string()}, work / "ldd.log");
        EXPECT_EQ(ldd.status, 0) << ldd.output;
        for (const auto& lib : kLibraries) {
            EXPECT_TRUE(fs::is_regular_file(prefix / kProgramDir / lib)) << lib;
            if (program == "Qubo_ZodozozUvo") {
                EXPECT_NE(ldd.output.find(lib + " => " + (fs::canonical(prefix) / kProgramDir / lib).string()),
                          std::string::npos)
                    << ldd.output;
            }
        }
        EXPECT_EQ(ldd.output.find(kBuild.string()), std::string::npos) << ldd.output;
    }
    // The simulator is test equipment, not part of what is installed.
    for (const auto& e : fs::recursive_directory_iterator(prefix))
        EXPECT_EQ(e.path().filename().string().find("devsim"), std::string::npos) << e.path();
    RunInstalledUtility(prefix);
}

// An empty entry in a search path stands for the current directory: no file
// of the build or of the installation may name one. Nor may a built file name
// the build folder.
TEST_F(InstallTest, NoProgramOrLibrarySearchesTheCurrentDirectoryForLibraries) {
    const fs::path prefix = InstallIntoPrefix();
    ASSERT_FALSE(HasFailure());
    const std::vector<std::pair<fs::path, fs::path>> files = {
        {kBuild / "app" / "Qubo_ZodozozUvo", prefix / kProgramDir / "Qubo_ZodozozUvo"},
        {kBuild / "launcher" / "NvLauncher", prefix / kProgramDir / "NvLauncher"},
        {kBuild / "vexacomm" / "libNvVexaComm.so", prefix / kProgramDir / "libNvVexaComm.so"},
        {kBuild / "udpsearch" / "libNvUdpSearch.so", prefix / kProgramDir / "libNvUdpSearch.so"},
    };
    for (const auto& [built, installed] : files) {
        ASSERT_TRUE(fs::is_regular_file(built)) << built;
        if (const auto path = SearchPathOf(built, work / "readelf.log")) {
            std::vector<std::string> entries;
            std::stringstream in(*path + ":");
            for (std::string e; std::getline(in, e, ':');) entries.push_back(e);
            EXPECT_EQ(std::count(entries.begin(), entries.end(), std::string()), 0) << built << ": [" << *path << "]";
            // Relative to the file: a path naming the build folder would stay in
            // its string table, and builds in two folders would differ when installed.
            for (const auto& e : entries)
                EXPECT_EQ(e.rfind("$ORIGIN", 0), 0u) << built << ": [" << *path << "]";
        }
        // Installed, each looks in its own folder and nowhere else.
        EXPECT_EQ(SearchPathOf(installed, work / "readelf.log").value_or("(none)"), "$ORIGIN") << installed;
    }
}

TEST_F(InstallTest, ThePackageHoldsTheProductWithItsDesktopEntriesAndUdevRule) {
    const fs::path deb = BuildPackage();
    ASSERT_FALSE(deb.empty());

    // Every file the package holds, links with their targets.
    const Ran list = RunProgram({"dpkg-deb", "--contents", deb.string()}, work / "contents.log");
    ASSERT_EQ(list.status, 0) << list.output;
    std::map<std::string, std::string> files;  // path -> link target ("" for a file)
    std::istringstream lines(list.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == 'd') continue;
        const auto at = line.find(" ./");
        ASSERT_NE(at, std::string::npos) << line;
        std::string path = line.substr(at + 2);
        std::string target;
        if (const auto arrow = path.find(" -> "); arrow != std::string::npos) {
            target = path.substr(arrow + 4);
            path.resize(arrow);
        }
        files[path] = target;
    }
    const std::map<std::string, std::string> expected = {
        {"/usr/lib/qubo/Qubo_ZodozozUvo", ""},
        {"/usr/lib/qubo/NvLauncher", ""},
        {"/usr/lib/qubo/libNvVexaComm.so", ""},
        {"/usr/lib/qubo/libNvUdpSearch.so", ""},
        {"/usr/bin/Qubo_ZodozozUvo", "../lib/qubo/Qubo_ZodozozUvo"},
        {"/usr/bin/NvLauncher", "../lib/qubo/NvLauncher"},
        {"/usr/share/applications/Qubo_ZodozozUvo.desktop", ""},
        {"/usr/share/applications/NvLauncher.desktop", ""},
        {"/usr/share/icons/hicolor/scalable/apps/Qubo_ZodozozUvo.svg", ""},
        {"/usr/share/icons/hicolor/scalable/apps/NvLauncher.svg", ""},
        {"/usr/lib/udev/rules.d/70-qubo.rules", ""},
        {"/usr/share/man/man1/Qubo_ZodozozUvo.1.gz", ""},
        {"/usr/share/man/man1/NvLauncher.1.gz", ""},
        {"/usr/share/doc/qubo-setting-utility/changelog.gz", ""},
        {"/usr/share/doc/qubo-setting-utility/copyright", ""},
        {"/usr/share/lintian/overrides/qubo-setting-utility", ""},
    };
    EXPECT_EQ(files, expected) << list.output;

    const Ran fields = RunProgram(
        {"dpkg-deb", "--field", deb.string(), "Package", "Depends", "Recommends", "Section", "Installed-Size"},
        work / "fields.log");
    ASSERT_EQ(fields.status, 0) << fields.output;
    const auto control = FieldsOf(fields.output);
    EXPECT_EQ(control.count("Package") ? control.at("Package") : "", "qubo-setting-utility") << fields.output;
    // The libraries found beside the programs are the package's own; the system's become dependencies.
    for (const char* dep : {"libwxgtk3.2", "libudev1", "libssl3"})
        EXPECT_NE(fields.output.find(dep), std::string::npos) << dep << "\n" << fields.output;
    // Every caption is Japanese: a font that holds it comes with the package
    // (any of the alternatives), else the window shows boxes.
    const std::string recommends = control.count("Recommends") ? control.at("Recommends") : "";
    std::vector<std::string> fonts;
    for (const char* font : {"fonts-noto-cjk", "fonts-ipafont-gothic", "fonts-vlgothic", "fonts-takao-gothic"})
        if (recommends.find(font) != std::string::npos) fonts.push_back(font);
    EXPECT_FALSE(fonts.empty()) << "no Japanese font in Recommends: " << recommends;

    const fs::path usr = UnpackPackage(deb);
    ASSERT_TRUE(fs::is_directory(usr)) << usr;

    // What apt tells the user the package takes: its files as they lie on disk,
    // counted as dpkg counts them (each file and link by its own size in whole
    // KiB, each folder 1 KiB), a link not as a copy of what it points at.
    unsigned long long kib = 0;
    for (const auto& e : fs::recursive_directory_iterator(usr.parent_path())) {
        struct stat st {};
        ASSERT_EQ(::lstat(e.path().c_str(), &st), 0) << e.path();
        kib += S_ISREG(st.st_mode) || S_ISLNK(st.st_mode) ? (static_cast<unsigned long long>(st.st_size) + 1023) / 1024 : 1;
    }
    EXPECT_EQ(control.count("Installed-Size") ? control.at("Installed-Size") : "", std::to_string(kib)) << fields.output;

    // The archive section agrees with the licence of the package's own files:
    // one that is not free (DFSG) belongs to non-free.
    const std::string copyright = ReadFile(usr / "share/doc/qubo-setting-utility/copyright");
    const size_t own = copyright.find("\nFiles: *\n");
    ASSERT_NE(own, std::string::npos) << copyright;
    const auto ownFields = FieldsOf(copyright.substr(own + 1, copyright.find("\n\n", own + 1) - own - 1));
    ASSERT_TRUE(ownFields.count("License")) << copyright;
    const std::string licence = ownFields.at("License");
    bool isFree = false;
    for (const char* name : {"Apache-", "Artistic", "BSD-", "CC0", "Expat", "GPL-", "LGPL-", "ISC", "MIT", "MPL-",
                             "Zlib", "public-domain"})
        isFree = isFree || licence.rfind(name, 0) == 0;
    const std::string section = control.count("Section") ? control.at("Section") : "";
    EXPECT_EQ(section.rfind("non-free/", 0) == 0, !isFree) << "Section: " << section << ", License: " << licence;

    // The rule names the ids the link library looks for by default, for tty
    // devices, gives the seat's user access and keeps ModemManager away. The
    // seat rules (73-seat-late) turn the uaccess tag into access, so it sorts before them.
    const vexacomm::UsbIds ids;
    char vid[8], pid[8];
    std::snprintf(vid, sizeof vid, "%04x", ids.vid);
    std::snprintf(pid, sizeof pid, "%04x", ids.pid);
    const std::string rule = ReadFile(usr / "lib/udev/rules.d/70-qubo.rules");
    std::string match;
    std::istringstream ruleLines(rule);
    for (std::string line; std::getline(ruleLines, line);)
        if (line.find("ATTRS{idVendor}") != std::string::npos) match = line;
    EXPECT_NE(rule.find("SUBSYSTEM!=\"tty\", GOTO=\"qubo_end\""), std::string::npos) << rule;
    for (const std::string& part : {"ATTRS{idVendor}==\"" + std::string(vid) + "\"",
                                    "ATTRS{idProduct}==\"" + std::string(pid) + "\"",
                                    std::string("ENV{ID_MM_DEVICE_IGNORE}=\"1\""), std::string("TAG+=\"uaccess\"")})
        EXPECT_NE(match.find(part), std::string::npos) << part << " in: " << match;

    // The desktop entries are valid and start the installed programs with their icons.
    for (const auto& program : kPrograms) {
        const fs::path entry = usr / "share/applications" / (program + ".desktop");
        const Ran valid = RunProgram({"desktop-file-validate", entry.string()}, work / "validate.log");
        EXPECT_EQ(valid.status, 0) << valid.output;
        EXPECT_TRUE(valid.output.empty()) << valid.output;
        const std::string text = ReadFile(entry);
        EXPECT_NE(text.find("\nExec=" + program + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\nIcon=" + program + "\n"), std::string::npos) << text;
        EXPECT_TRUE(fs::exists(usr / "bin" / program));
        EXPECT_TRUE(fs::exists(usr / "share/icons/hicolor/scalable/apps" / (program + ".svg")));
    }
}

// Debian's own checks of a binary package: no error and no warning, and, in
// a hardened build, no binary that lacks a hardening feature (reported at the
// informational level). The package is clean, so every such tag is a fault;
// none is let pass.
TEST_F(InstallTest, ThePackagePassesLintian) {
    const fs::path deb = BuildPackage();
    ASSERT_FALSE(deb.empty());
    const auto started = std::chrono::steady_clock::now();
    const Ran lintian = RunProgram(
        {"timeout", "300", "lintian", "-I", "--pedantic", "--fail-on", "error,warning", deb.string()},
        work / "lintian.log");
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
    ASSERT_NE(lintian.status, 127) << "lintian is missing: bash tools/install-deps.sh\n" << lintian.output;
    ASSERT_NE(lintian.status, 124) << "lintian ran for more than 300 s\n" << lintian.output;
    std::vector<std::string> findings;
    int unhardened = 0;
    std::istringstream lines(lintian.output);
    for (std::string line; std::getline(lines, line);) {
        const bool hardening = line.find(": hardening-no-") != std::string::npos;
        unhardened += hardening;
        if (line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0 || (hardening && kHardened))
            findings.push_back(line);
    }
    EXPECT_TRUE(findings.empty()) << ::testing::PrintToString(findings);
    EXPECT_EQ(lintian.status, 0) << lintian.output;
    if (!kHardened) std::printf("not a hardened build: %d hardening-no-* tags not counted\n", unhardened);
    // What lintian cannot see in a binary, and what an override may hide: every
    // file of a hardened build is compiled with the hardening flags.
    if (kHardened) {
        const std::string commands = ReadFile(kBuild / "compile_commands.json");
        int compiled = 0;
        std::vector<std::string> unhardenedCommands;
        for (size_t at = commands.find("\"command\": \""); at != std::string::npos;
             at = commands.find("\"command\": \"", at + 1)) {
            const std::string command = commands.substr(at, commands.find('\n', at) - at);
            ++compiled;
            if (command.find("-D_FORTIFY_SOURCE=") == std::string::npos ||
                command.find("-fstack-protector-strong") == std::string::npos)
                unhardenedCommands.push_back(command);
        }
        EXPECT_GT(compiled, 100);
        EXPECT_TRUE(unhardenedCommands.empty()) << unhardenedCommands.size() << " of " << compiled
                                                << " compiled without the hardening flags, as "
                                                << (unhardenedCommands.empty() ? "" : unhardenedCommands.front());
    }
    std::printf("lintian took %llds\n", static_cast<long long>(seconds));
}

// Two packages of the same build are the same bytes: every date in them is
// SOURCE_DATE_EPOCH's, by default the date of the last commit.
TEST_F(InstallTest, TwoPackagesOfTheSameCommitAreTheSameBytes) {
    const char* given = std::getenv("SOURCE_DATE_EPOCH");
    long long epoch = given ? std::atoll(given) : -1;
    if (!given) {
        const Ran git = RunProgram({"git", "-C", kSource.string(), "log", "-1", "--format=%ct"}, work / "git.log");
        if (git.status == 0) epoch = std::atoll(git.output.c_str());
    }
    const fs::path first = BuildPackage("first");
    std::this_thread::sleep_for(1100ms);  // a member dated by the clock would now differ
    const fs::path second = BuildPackage("second");
    ASSERT_FALSE(first.empty() || second.empty());
    const std::string a = ReadFile(first), b = ReadFile(second);
    EXPECT_TRUE(a == b) << RunProgram({"cmp", first.string(), second.string()}, work / "cmp.log").output;

    if (epoch < 0) GTEST_SKIP() << "no git and no SOURCE_DATE_EPOCH: the fixed date is not checked";
    for (const long long t : ArMemberTimes(a)) EXPECT_EQ(t, epoch);
    EXPECT_EQ(ArMemberTimes(a).size(), 3u);
    const std::string stamp = FormatUtc(epoch, "%Y-%m-%d %H:%M:%S");
    for (const char* part : {"--ctrl-tarfile", "--fsys-tarfile"}) {
        const fs::path tar = work / (std::string(part + 2) + ".tar");
        ASSERT_EQ(RunProgram({"dpkg-deb", part, first.string()}, tar).status, 0) << part;
        const Ran members = RunProgram({"tar", "-tv", "--full-time", "--utc", "-f", tar.string()}, work / "tar.log");
        ASSERT_EQ(members.status, 0) << members.output;
        std::vector<std::string> otherwise;
        std::istringstream lines(members.output);
        for (std::string line; std::getline(lines, line);)
            if (line.find(" " + stamp + " ") == std::string::npos) otherwise.push_back(line);
        EXPECT_TRUE(otherwise.empty()) << part << ": members not dated " << stamp << ": "
                                       << ::testing::PrintToString(otherwise);
    }
    // The changelog's top entry carries the same date.
    const fs::path usr = UnpackPackage(first);
    const Ran changelog =
        RunProgram({"gzip", "-dc", (usr / "share/doc/qubo-setting-utility/changelog.gz").string()}, work / "changelog");
    ASSERT_EQ(changelog.status, 0) << changelog.output;
    const std::string trailer = ">  " + FormatUtc(epoch, "%a, %d %b %Y %H:%M:%S +0000") + "\n";
    EXPECT_NE(changelog.output.find(trailer), std::string::npos) << changelog.output << "expected" << trailer;
}

// An install (and so a package) dates the changelog from SOURCE_DATE_EPOCH when it is given.
TEST_F(InstallTest, TheChangelogIsDatedFromSourceDateEpoch) {
    const char* before = std::getenv("SOURCE_DATE_EPOCH");
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    const fs::path prefix = InstallIntoPrefix();
    if (saved) ::setenv("SOURCE_DATE_EPOCH", saved->c_str(), 1);
    else ::unsetenv("SOURCE_DATE_EPOCH");
    ASSERT_FALSE(HasFailure());
    const Ran changelog = RunProgram(
        {"gzip", "-dc", (prefix / "share/doc/qubo-setting-utility/changelog.gz").string()}, work / "changelog");
    ASSERT_EQ(changelog.status, 0) << changelog.output;
    EXPECT_NE(changelog.output.find(">  Tue, 14 Nov 2023 22:13:20 +0000\n"), std::string::npos) << changelog.output;
}

// The date the package carries: SOURCE_DATE_EPOCH when given, else the last
// commit's, else (no git, or a tree outside git) a fixed one.
TEST_F(InstallTest, TheSourceDateIsTheGivenOneElseTheLastCommitsElseAFixedOne) {
    const Ran git = RunProgram({"git", "-C", kSource.string(), "log", "-1", "--format=%ct"}, work / "git.log");
    ASSERT_EQ(git.status, 0) << git.output;
    const std::string lastCommit = git.output.substr(0, git.output.find('\n'));
    const fs::path script = work / "date.cmake";
    std::ofstream(script) << "include(\"" << (kSource / "cmake/QuboSourceDate.cmake").string() << "\")\n"
                          << "qubo_use_source_date_epoch()\n"
                          << "message(\"epoch=$ENV{SOURCE_DATE_EPOCH}\")\n";
    struct Case {
        std::string given;  // "" for none
        fs::path tree;
        std::string gitProgram;
        std::string expected;  // "" for a refusal
    };
    const std::vector<Case> cases = {
        {"1700000000", kSource, "git", "1700000000"},
        {"", kSource, "git", lastCommit},
        {"", work, "git", "1797508800"},
        {"", kSource, "", "1797508800"},
        {"yesterday", kSource, "git", ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"env", "-u", "SOURCE_DATE_EPOCH"};
        if (!c.given.empty()) args.push_back("SOURCE_DATE_EPOCH=" + c.given);
        for (const std::string& a : {std::string(QUBO_CMAKE), "-DQUBO_SOURCE_DIR=" + c.tree.string(),
                                     "-DQUBO_GIT=" + c.gitProgram, std::string("-P"), script.string()})
            args.push_back(a);
        const Ran ran = RunProgram(args, work / "date.log");
        const std::string what = "given \"" + c.given + "\", tree " + c.tree.string() + ", git \"" + c.gitProgram + "\"";
        if (c.expected.empty()) {
            EXPECT_NE(ran.status, 0) << what << "\n" << ran.output;
        } else {
            EXPECT_EQ(ran.status, 0) << what << "\n" << ran.output;
            EXPECT_NE(ran.output.find("epoch=" + c.expected + "\n"), std::string::npos) << what << "\n" << ran.output;
        }
    }
}

// Started without HOME (as some service managers do), the utility writes into
// the home of its password entry; with no entry it says so and ends, and in
// neither case does it write into its own folder.
TEST_F(InstallTest, WithoutHomeTheUtilityUsesItsPasswordEntryElseStops) {
    if (::geteuid() != 0) GTEST_SKIP() << "replacing the password database needs root";
    const fs::path prefix = InstallIntoPrefix();
    ASSERT_FALSE(HasFailure());
    const std::vector<std::string> installed = FilesBelow(prefix / kProgramDir);
    RunInstalledUtility(prefix, InstallTest::HomeFrom::PasswordEntry);
    EXPECT_EQ(FilesBelow(prefix / kProgramDir), installed);

    // No entry for this user at all.
    const fs::path run = work / "run2";
    fs::create_directories(run);
    fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
    const char* display = std::getenv("DISPLAY");
    ASSERT_NE(display, nullptr) << "run under xvfb-run";
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    {
        Child app(WithPasswordFile(work, "nobody:x:65534:65534::/nonexistent:/usr/sbin/nologin\n",
                                   {(prefix / "bin" / "Qubo_ZodozozUvo").string()}),
                  UtilityEnvironment(display, run, work / "ports"), work / "nohome.out");
        ASSERT_GT(app.Pid(), 0);
        std::string title;
        Window box = 0;
        EXPECT_TRUE(WaitFor(
            [&] {
                title = MappedWindowTitle(dpy, app.Pid(), 100).value_or("");
                box = FindMappedWindow(dpy, app.Pid(), 100);
                return box != 0;
            },
            30s))
            << ReadFile(work / "nohome.out");
        EXPECT_EQ(title, "Qubo Settings Utility");
        if (box) AskToClose(dpy, box);
        EXPECT_EQ(app.Ended(10s), std::optional<int>(1)) << ReadFile(work / "nohome.out");
        EXPECT_NE(ReadFile(work / "nohome.out").find("ホームフォルダーがわからないため"), std::string::npos)
            << ReadFile(work / "nohome.out");
    }
    XCloseDisplay(dpy);
    EXPECT_EQ(FilesBelow(prefix / kProgramDir), installed);
}

// The usage is asked for on stdout and ends well; an unknown option is an error.
TEST_F(InstallTest, TheUtilityPrintsItsUsageOnStdoutWhenAsked) {
    const fs::path prefix = InstallIntoPrefix();
    ASSERT_FALSE(HasFailure());
    struct Case {
        const char* option;
        bool ok;
    };
    for (const Case& c : {Case{"--help", true}, Case{"-h", true}, Case{"--no-such-option", false}}) {
        SCOPED_TRACE(c.option);
        // stdout alone, then both streams.
        const std::string program = (prefix / "bin" / "Qubo_ZodozozUvo").string();
        const Ran out = RunProgram({"sh", "-c", "ASAN_OPTIONS=detect_leaks=0 exec \"$0\" \"$1\" 2>/dev/null", program, c.option},
                                   work / "out.log");
        const Ran both = RunProgram({"env", "ASAN_OPTIONS=detect_leaks=0", program, c.option}, work / "both.log");
        if (c.ok) {
            EXPECT_EQ(out.status, 0);
            EXPECT_EQ(out.output.rfind("Usage: Qubo_ZodozozUvo", 0), 0u) << out.output;
            EXPECT_NE(out.output.find("--verbose"), std::string::npos) << out.output;
            EXPECT_EQ(both.output, out.output);
        } else {
            EXPECT_NE(out.status, 0);
            EXPECT_EQ(out.output, "");
            EXPECT_NE(both.output.find("Unknown long option 'no-such-option'"), std::string::npos) << both.output;
        }
    }
}

TEST_F(InstallTest, TheUtilityRunsFromTheUnpackedPackage) {
    const fs::path deb = BuildPackage();
    ASSERT_FALSE(deb.empty());
    const fs::path usr = UnpackPackage(deb);
    ASSERT_FALSE(HasFailure());
    RunInstalledUtility(usr);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    // Before any thread exists; the utility searches the LAN as soon as it runs.
    if (!EnterPrivateNetwork()) {
        std::fprintf(stderr, "cannot enter a private network namespace (needs root or user namespaces)\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
