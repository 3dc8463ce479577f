// The link library against the whole simulator program (qubo-devsim), as the
// application meets it: a pseudo-terminal device and a TCP device with a password.

#include "vexacomm/NvVexaComm.h"
#include "TestPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. Passing it to posix_spawn gives the simulator the
// test's environment, including the ports folder set by TempPortsDir.
extern char** environ;

using namespace vexatest;

namespace {

// Owns the simulator process and the parent's ends of two pipes. Start comes first, then
// ReadyLines; the destructor asks the process to quit and collects it.
class Simulator {
public:
    bool Start(const std::vector<std::string>& args) {
        const char* bin = std::getenv("QUBO_DEVSIM_BIN");
        // A missing or non-executable program gives false, which the test turns into a skip
        // instead of a failure.
        if (!bin || access(bin, X_OK) != 0) return false;
        int in[2], out[2];
        // Close-on-exec keeps the pipe ends out of the child, except for the two that the dup2
        // actions below place on its standard input and output.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
        // The pointers borrow from bin and args, which both outlive the posix_spawn call; the list
        // must end with a null pointer.
        std::vector<char*> argv{const_cast<char*>(bin)};
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid_, bin, &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        // The parent drops the child's ends. If it kept the write end of the output pipe,
        // ReadyLines would not see end of file when the simulator exits.
        close(in[0]);
        close(out[1]);
        in_ = in[1];
        out_ = out[0];
        return rc == 0;
    }

    // Lines up to "ready all", within ms.
    std::vector<std::string> ReadyLines(int ms) {
        std::vector<std::string> lines;
        std::string buf;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{out_, POLLIN, 0};
            // Short polls let the loop notice its deadline even when the simulator prints nothing.
            if (poll(&p, 1, 50) <= 0) continue;
            char c[256];
            const ssize_t n = read(out_, c, sizeof c);
            if (n <= 0) break;
            buf.append(c, static_cast<std::size_t>(n));
            // One read may hold several lines or part of one; an unfinished line stays in buf for
            // the next read.
            for (std::size_t nl; (nl = buf.find('\n')) != std::string::npos;) {
                lines.push_back(buf.substr(0, nl));
                buf.erase(0, nl + 1);
                if (lines.back() == "ready all") return lines;
            }
        }
        // A passed deadline and an early exit both give an empty list, dropping the lines read so
        // far, so callers need to test just for empty.
        return {};
    }

    ~Simulator() {
        if (pid_ <= 0) return;
        [[maybe_unused]] ssize_t n = write(in_, "quit\n", 5);
        // Allows about 100 × 20 ms = 2 s for a clean exit before the process is killed.
        for (int i = 0; i < 100; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                // Marks the process as collected, so the kill below is skipped and can't hit
                // another process that has been given the same id.
                pid_ = 0;
                break;
            }
            usleep(20 * 1000);
        }
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(in_);
        close(out_);
    }

private:
    pid_t pid_ = 0;
    int in_ = -1, out_ = -1;
};

// A request and its reply; checks that the reply is a whole frame answering that command.
void ExpectAnswered(uint32_t link, const char* command) {
    const Bytes req = MakeFrame(std::string(command) + ":");
    ASSERT_EQ(NvVexa_SendComm(link, req.data(), static_cast<int>(req.size())), 0);
    unsigned char buf[4096];
    const int n = NvVexa_RecvComm(link, buf, sizeof buf, 3);
    ASSERT_GT(n, 0) << command;
    // The shortest frame for a five-letter command and its colon: 6 body bytes and 6 around them.
    // It also keeps the fixed offsets below inside the received data.
    ASSERT_GE(n, 12);
    EXPECT_EQ(buf[0], 'Q');
    EXPECT_EQ(buf[1], '7');
    // The length field, low byte first, counts the body alone, without the 2 magic, 2 length and 2
    // checksum bytes.
    EXPECT_EQ(buf[2] | (buf[3] << 8), n - 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf) + 4, 6), std::string(command) + ":");
    EXPECT_NE(std::string(reinterpret_cast<char*>(buf), static_cast<std::size_t>(n)).find("STATUS="),
              std::string::npos);
}

TEST(SimulatorProcessTest, ExchangesOverBothTransports) {
    // Declared before sim, so the folder exists and is in the environment when the simulator
    // starts, and is removed after the simulator has ended.
    TempPortsDir ports;
    Simulator sim;
    if (!sim.Start({"--usb", "A1", "--lan", "B1@0:s3cret", "--ports-dir", ports.Path().string()}))
        GTEST_SKIP() << "qubo-devsim is not built";
    const auto lines = sim.ReadyLines(10000);
    ASSERT_FALSE(lines.empty()) << "the simulator did not get ready";
    uint16_t lanPort = 0;
    // The simulator was given port 0, so the real port is taken from the digits after the last
    // colon of its "ready lan" line.
    for (const auto& l : lines)
        if (l.rfind("ready lan ", 0) == 0) lanPort = static_cast<uint16_t>(std::stoi(l.substr(l.rfind(':') + 1)));
    ASSERT_NE(lanPort, 0);

    unsigned char work[256] = {};
    ASSERT_EQ(NvVexa_GetConnectNum(work, sizeof work, 0x0001, 1), 1);
    uint32_t serials[256] = {};
    ASSERT_EQ(NvVexa_GetSerial(serials, 256, 0x0001, 1), 1);
    ASSERT_NE(serials[0], 0u);
    NvVexa_ClearCommBuf(serials[0], 0);
    ASSERT_EQ(NvVexa_OpenUSBComm(serials[0]), 0);
    ExpectAnswered(serials[0], "RUINF");
    ExpectAnswered(serials[0], "EBSTS");
    NvVexa_CloseComm(serials[0]);

    // The wrong password is the right one without its last character.
    char addr[256] = "127.0.0.1", good[256] = "s3cret", bad[256] = "s3cre";
    uint32_t link = 0;
    EXPECT_EQ(NvVexa_OpenLANComm(addr, lanPort, bad, nullptr, &link), NVVEXA_ERR_PASSWORD);
    ASSERT_EQ(NvVexa_OpenLANComm(addr, lanPort, good, nullptr, &link), 0);
    ExpectAnswered(link, "RUINF");
    NvVexa_CloseComm(link);
}

}  // namespace
