// The simulator as a process: start-up options, ready lines, the control
// channel on stdin, a pseudo-terminal and a loopback TCP device.

#include "devsim/device/Wire.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
namespace wire = devsim::wire;

// POSIX leaves the declaration of this variable to the program. It is passed on so that the child
// gets the test's environment.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Runs the simulator as a child process with its stdin and stdout on pipes. Commands go in as
// lines, answers and ready lines come back through buf_, and the destructor ends and reaps the
// child.
class Sim {
public:
    explicit Sim(const std::vector<std::string>& args) {
        const char* bin = std::getenv("QUBO_DEVSIM_BIN");
        // Without the path no process is started and pid_ stays -1, so Running() reports false.
        if (!bin) return;
        int in[2], out[2];
        // Close-on-exec keeps the pipe ends themselves out of the child, which gets just the
        // copies made on 0 and 1. If it inherited the write end of its own stdin, it would not see
        // the end of input when the test closes its side.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        std::vector<std::string> all = {bin};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // The pointers refer to the strings in all, so that vector must stay unchanged until the
        // spawn is done.
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, bin, &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        close(in[0]);
        // The parent gives up its copy of the write end; otherwise a read would not report the end
        // of output after the child exits.
        close(out[1]);
        toChild_ = in[1];
        fromChild_ = out[0];
    }
    ~Sim() {
        // Closing stdin comes first because the end of input is itself a signal to the simulator
        // to finish.
        if (toChild_ >= 0) close(toChild_);
        // A process already reaped by WaitExit must not be signalled, since its number may belong
        // to another process by then.
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGTERM);
            int st;
            // This blocks until the child is gone, so a test may look at the files it wrote once
            // the Sim is destroyed.
            waitpid(pid_, &st, 0);
        }
        if (fromChild_ >= 0) close(fromChild_);
    }
    bool Running() const { return pid_ > 0; }

    // One line of output, or "" after the time-out.
    std::string ReadLine(int ms = 5000) {
        // The deadline is fixed once, so output arriving in small pieces cannot stretch the wait
        // beyond ms.
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (true) {
            const auto nl = buf_.find('\n');
            if (nl != std::string::npos) {
                std::string line = buf_.substr(0, nl);
                // What follows the newline stays in the buffer for the next call, as one read may
                // bring several lines.
                buf_.erase(0, nl + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0) return "";
            pollfd p{fromChild_, POLLIN, 0};
            // A time-out or an interrupted poll goes back to the deadline check instead of failing
            // at once.
            if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            char tmp[512];
            const ssize_t n = read(fromChild_, tmp, sizeof tmp);
            // The end of output also gives an empty string, so callers cannot tell it from a
            // time-out.
            if (n <= 0) return "";
            buf_.append(tmp, static_cast<std::size_t>(n));
        }
    }
    // Takes the next output line as the answer, so earlier output such as the ready lines has to
    // be read before the first command.
    std::string Command(const std::string& line) {
        const std::string l = line + "\n";
        if (write(toChild_, l.data(), l.size()) != static_cast<ssize_t>(l.size())) return "<write failed>";
        return ReadLine();
    }
    // Gives the exit code, -1 if a signal ended the process, or -2 if it is still running after ms
    // milliseconds.
    int WaitExit(int ms = 5000) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            int st = 0;
            // WNOHANG returns at once while the child runs, which is what allows a time limit
            // here.
            if (waitpid(pid_, &st, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -2;
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    bool exited_ = false;
    std::string buf_;
};

bool WriteAll(int fd, const wire::Bytes& b) {
    std::size_t done = 0;
    // A write may take fewer bytes than offered, so the loop continues from the first unwritten
    // one.
    while (done < b.size()) {
        const ssize_t n = write(fd, b.data() + done, b.size() - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads until n bytes arrived or the time-out passed.
wire::Bytes ReadSome(int fd, std::size_t n, int ms = 3000) {
    wire::Bytes b;
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (b.size() < n) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        unsigned char tmp[4096];
        // Asking for no more than the missing bytes leaves the start of a following message in the
        // descriptor for the next call.
        const ssize_t r = read(fd, tmp, std::min(sizeof tmp, n - b.size()));
        if (r <= 0) break;
        b.insert(b.end(), tmp, tmp + r);
    }
    return b;
}

// One exchange: the whole reply frame, found by its length field.
wire::Frame Exchange(int fd, const std::string& command, const std::vector<wire::Item>& items = {}) {
    // EXPECT and ADD_FAILURE are used because the ASSERT macros need a function returning void.
    EXPECT_TRUE(WriteAll(fd, wire::Build(command, items)));
    wire::Bytes head = ReadSome(fd, 4);
    if (head.size() < 4) {
        ADD_FAILURE() << "no reply to " << command;
        return {};
    }
    // The length is stored low byte first in bytes 2 and 3. With 0x10 and 0x01 it is 16 + 256 =
    // 272.
    const std::size_t len = head[2] | (head[3] << 8);
    // The length leaves out the 4 bytes of the head and 2 bytes at the end, so a length of 272
    // means 274 more bytes and a frame of 278.
    wire::Bytes rest = ReadSome(fd, len + 2);
    head.insert(head.end(), rest.begin(), rest.end());
    const auto p = wire::Parse(head);
    EXPECT_EQ(p.error, wire::ParseError::None) << command;
    return p.frame;
}

std::string Status(const wire::Frame& f) {
    const auto* s = f.Find("STATUS");
    // The placeholder cannot equal a real status, so a reply without the item fails the comparison
    // with a readable text.
    return s ? s->value : "<none>";
}

int OpenTty(const fs::path& entry) {
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
    // process.
    const int fd = open(entry.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    termios t{};
    tcgetattr(fd, &t);
    // In its default mode a terminal echoes input, waits for whole lines and translates some
    // control bytes, which would damage binary frames.
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    return fd;
}

// Connects and runs the LAN login; returns the socket, or -1 with the verdict.
int LanConnect(uint16_t port, const std::string& password, std::string* verdict) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        *verdict = "connect failed";
        close(fd);
        return -1;
    }
    // The device speaks first, with 20 bytes: a tag of 4 and a challenge of 16.
    const wire::Bytes hello = ReadSome(fd, 20);
    if (hello.size() != 20 || std::string(hello.begin(), hello.begin() + 4) != "QLNK") {
        *verdict = "no challenge";
        close(fd);
        return -1;
    }
    unsigned char mac[32];
    unsigned macLen = 0;
    // The answer is an HMAC-SHA256 over the 16 challenge bytes, keyed with the password, so the
    // password itself is not sent. With its tag of 4 the message is 4 + 32 = 36 bytes long.
    HMAC(EVP_sha256(), password.data(), static_cast<int>(password.size()), hello.data() + 4, 16, mac, &macLen);
    wire::Bytes answer{'Q', 'A', 'U', 'T'};
    answer.insert(answer.end(), mac, mac + macLen);
    WriteAll(fd, answer);
    const wire::Bytes v = ReadSome(fd, 4);
    *verdict = std::string(v.begin(), v.end());
    // The explicit length of 4 is needed because the verdict ends in a zero byte, which a plain
    // literal would lose. A short or absent verdict also counts as a refusal.
    if (*verdict != std::string("QOK\0", 4)) {
        close(fd);
        return -1;
    }
    return fd;
}

// A private directory removed with its contents. The tests declare it before the Sim, so the
// process has ended by the time the directory is deleted.
struct TempDir {
    fs::path path;
    TempDir() {
        char tmpl[] = "/tmp/devsim-cli-XXXXXX";
        // mkdtemp replaces the X characters in place, so the template must be a writable array.
        path = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
};

std::vector<std::string> ReadLines(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

}  // namespace

TEST(DevsimCli, ServesUsbAndLanAndTakesControlLines) {
    ASSERT_NE(std::getenv("QUBO_DEVSIM_BIN"), nullptr);
    TempDir dir;
    const fs::path ports = dir.path / "ports";
    fs::create_directories(ports);
    // The LAN device is given as model, serial, port and password. Port 0 lets the system choose a
    // free one, so the real number has to come from the ready line.
    Sim sim({"--usb", "A1:50700001", "--lan", "B2:50760001@0:s3cret", "--ports-dir", ports.string(), "--log",
             (dir.path / "requests.log").string(), "--restart-ms", "400"});
    ASSERT_TRUE(sim.Running());

    std::string usbEntry;
    uint16_t port = 0;
    // The loop accepts the device lines in whatever order they come and stops at the line that
    // ends the start-up.
    for (std::string line = sim.ReadLine(); line != "ready all"; line = sim.ReadLine()) {
        ASSERT_FALSE(line.empty()) << "no ready line";
        // The prefix is 19 characters long, so the rest of the line from there is the path of the
        // entry.
        if (line.rfind("ready usb 50700001 ", 0) == 0) usbEntry = line.substr(19);
        // The address adds 10 characters, colon included, to a prefix of 19, so the port number
        // starts at 29.
        if (line.rfind("ready lan 50760001 127.0.0.1:", 0) == 0) port = static_cast<uint16_t>(std::stoi(line.substr(29)));
    }
    ASSERT_EQ(usbEntry, (ports / "1209-0001-50700001").string());
    ASSERT_NE(port, 0);
    ASSERT_TRUE(fs::is_symlink(usbEntry));

    // USB: a counted fault from the control channel, then the normal answer.
    const int tty = OpenTty(usbEntry);
    ASSERT_GE(tty, 0);
    // The count of 1 makes the next RUINF fail and leaves the one after it normal, which the two
    // exchanges below rely on.
    EXPECT_EQ(sim.Command("fault 50700001 RUINF status 2-9 1"), "ok");
    EXPECT_EQ(Status(Exchange(tty, "RUINF")), "2-9");
    const auto info = Exchange(tty, "RUINF");
    EXPECT_EQ(Status(info), "0-0");
    ASSERT_NE(info.Find("SER"), nullptr);
    EXPECT_EQ(info.Find("SER")->value, "50700001");
    close(tty);

    // LAN: the login with the password, then frames; the device reports its port.
    std::string verdict;
    int s = LanConnect(port, "s3cret", &verdict);
    ASSERT_GE(s, 0) << verdict;
    const auto nsrv = Exchange(s, "RNSRV");
    ASSERT_NE(nsrv.Find("SOCPT"), nullptr);
    EXPECT_EQ(nsrv.Find("SOCPT")->value, std::to_string(port));
    EXPECT_EQ(Status(Exchange(s, "WUINF", {{"NAME", "Cold room"}})), "0-0");
    // The channel works in lines with spaces between the words, so the space in the value comes
    // back as \x20.
    EXPECT_EQ(sim.Command("get 50760001 UINF.NAME"), "ok Cold\\x20room");
    close(s);
    EXPECT_LT(LanConnect(port, "wrong", &verdict), 0);
    EXPECT_EQ(verdict, std::string("QNG\0", 4));
    EXPECT_EQ(sim.Command("reject-login 50760001 on"), "ok");
    // The password is right this time, so the refusal comes from the switch and not from the
    // answer.
    EXPECT_LT(LanConnect(port, "s3cret", &verdict), 0);
    EXPECT_EQ(sim.Command("reject-login 50760001 off"), "ok");

    // Restart over the LAN: away for the restart time, then back.
    s = LanConnect(port, "s3cret", &verdict);
    ASSERT_GE(s, 0) << verdict;
    EXPECT_EQ(Status(Exchange(s, "EINIT", {{"MODE", "RESTART"}})), "0-0");
    close(s);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The restart time was set to 400 milliseconds. At about 100 the device must be away, and
    // after 700 more, at about 800, it must be back.
    EXPECT_LT(LanConnect(port, "s3cret", &verdict), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    s = LanConnect(port, "s3cret", &verdict);
    EXPECT_GE(s, 0) << verdict;
    if (s >= 0) close(s);

    // Unplug and plug in again.
    EXPECT_EQ(sim.Command("detach 50700001"), "ok");
    // symlink_status looks at the link itself. A plain exists would follow it, and a link left
    // dangling would pass as removed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(usbEntry)));
    EXPECT_EQ(sim.Command("attach 50700001"), "ok");
    EXPECT_TRUE(fs::is_symlink(usbEntry));

    // Restart over USB: the entry goes for the restart time and comes back.
    const int tty2 = OpenTty(usbEntry);
    ASSERT_GE(tty2, 0);
    EXPECT_EQ(Status(Exchange(tty2, "EINIT", {{"MODE", "RESTART"}})), "0-0");
    close(tty2);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(fs::exists(fs::symlink_status(usbEntry)));
    // The return is polled for up to 3 seconds, so a slow machine does not fail the test.
    const auto back = Clock::now() + std::chrono::seconds(3);
    while (!fs::is_symlink(usbEntry) && Clock::now() < back) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(fs::is_symlink(usbEntry));

    // A status needs two parts with a dash, so 29 is refused. Searching backwards from position 0
    // tests whether the answer starts with the word.
    EXPECT_EQ(sim.Command("fault 50700001 RUINF status 29").rfind("error ", 0), 0u);
    EXPECT_EQ(sim.Command("quit"), "ok");
    EXPECT_EQ(sim.WaitExit(), 0);
    // Leaving by quit must also take the port entry away, not just end with code 0.
    EXPECT_FALSE(fs::exists(fs::symlink_status(usbEntry)));

    const auto log = ReadLines(dir.path / "requests.log");
    const std::vector<std::string> want = {
        "50700001 usb RUINF",
        "50700001 usb RUINF",
        "50760001 lan RNSRV",
        "50760001 lan WUINF NAME=Cold\\x20room",
        "50760001 lan EINIT MODE=RESTART",
        "50700001 usb EINIT MODE=RESTART",
    };
    // The order is that of the requests across both devices. The request answered by the fault is
    // logged too, while logins and control commands leave no line.
    EXPECT_EQ(log, want);
}

TEST(DevsimCli, RefusesBadOptions) {
    ASSERT_NE(std::getenv("QUBO_DEVSIM_BIN"), nullptr);
    // The cases cover no device at all, an unknown model, a LAN device without a port, a serial
    // that does not fit its model, a port above 65535 and an unknown option.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--usb", "C3"},
        {"--lan", "A1"},
        {"--lan", "A1:50720001@0"},  // a B1 serial
        {"--lan", "A1@99999"},
        {"--frobnicate"},
    };
    for (const auto& args : cases) {
        Sim sim(args);
        ASSERT_TRUE(sim.Running());
        // Code 2 must come from the process itself: a crash would give -1, and a simulator that
        // started anyway would give -2.
        EXPECT_EQ(sim.WaitExit(), 2) << (args.empty() ? "(none)" : args[0] + " " + (args.size() > 1 ? args[1] : ""));
    }
}

TEST(DevsimCli, EndOfInputEndsTheProcessAndSavesSettings) {
    ASSERT_NE(std::getenv("QUBO_DEVSIM_BIN"), nullptr);
    TempDir dir;
    const fs::path settings = dir.path / "settings.txt";
    {
        std::ofstream out(settings);
        // The star applies the setting to the device without naming its serial. The saved file is
        // expected to hold it under the serial instead.
        out << "* UINF.DESC=from file\n";
    }
    uint16_t port = 0;
    {
        // The inner block limits the life of the process, so that its settings can be read back
        // after the block.
        Sim sim({"--lan", "A2:50740001@0", "--settings", settings.string(), "--save"});
        ASSERT_TRUE(sim.Running());
        for (std::string line = sim.ReadLine(); line != "ready all"; line = sim.ReadLine()) {
            ASSERT_FALSE(line.empty());
            if (line.rfind("ready lan 50740001 127.0.0.1:", 0) == 0)
                port = static_cast<uint16_t>(std::stoi(line.substr(29)));
        }
        std::string verdict;
        const int s = LanConnect(port, "", &verdict);
        ASSERT_GE(s, 0) << verdict;
        const auto r = Exchange(s, "RUINF");
        ASSERT_NE(r.Find("DESC"), nullptr);
        EXPECT_EQ(r.Find("DESC")->value, "from file");
        // This changes a setting through the protocol, so the saved file has to contain more than
        // what was loaded from it.
        EXPECT_EQ(Status(Exchange(s, "WWEBP", {{"TITLE", "saved"}, {"DESC", "saved"}, {"INT", "30"}})), "0-0");
        close(s);
    }  // stdin closes here: the simulator ends and writes its settings
    const auto lines = ReadLines(settings);
    // Lines are searched for rather than compared as a whole, because the saved file may hold
    // further settings of the device.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "50740001 WEBP.TITLE=saved"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "50740001 UINF.DESC=from file"), lines.end());
}
