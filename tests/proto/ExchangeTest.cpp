// St_ComData_SendRcv over the real link library against the device simulator:
// loopback TCP with the link login, and a pseudo-terminal for USB.

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devsim/device/Device.h"
#include "devsim/transport/TcpTransport.h"
#include "devsim/transport/UsbTransport.h"
#include "core/proto/ComData.h"
#include "core/trace/Trace.h"
#include "vexacomm/NvVexaComm.h"

namespace fs = std::filesystem;

namespace {

// The log monitor: binds the trace socket in a private runtime folder and
// keeps reading. A datagram socket queues only max_dgram_qlen (10) records, and
// the sender drops lines rather than wait; so that a busy machine does not make
// the test lose lines, the monitor's thread moves to a network namespace of its
// own (when allowed) and raises the queue length there. Path sockets reach
// across namespaces, so the senders are unaffected.
class Monitor {
public:
    explicit Monitor(const fs::path& dir) : path_(dir / "Tracewell") {
        // The promise makes the constructor wait until the thread has tried to bind. After that
        // Bound() is final, and no line can be sent before the socket exists.
        std::promise<bool> ready;
        auto bound = ready.get_future();
        thread_ = std::thread([this, &ready] { Run(ready); });
        bound_ = bound.get();
    }
    // The thread notices stop_ at the latest when its 20 ms receive time-out ends. It must be
    // joined before the members it uses are destroyed.
    ~Monitor() {
        stop_ = true;
        thread_.join();
    }
    bool Bound() const { return bound_; }
    // The text of every line so far.
    std::vector<std::u16string> Lines() {
        // Lines may still be on their way when an exchange returns, so the reader gets 100 ms
        // first. The wait comes before the lock, because the reader needs the lock to store them.
        // Count, Contains and Text go through here and pay the same wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::lock_guard l(mu_);
        return lines_;
    }
    // The lines, for a failure message (the exchange's lines are ASCII).
    std::string Text() {
        std::string s;
        for (const auto& l : Lines()) s += std::string(l.begin(), l.end()) + "\n";
        return s;
    }
    int Count(std::u16string_view line) {
        int n = 0;
        for (const auto& l : Lines()) n += l == line;
        return n;
    }
    bool Contains(std::u16string_view part) {
        for (const auto& l : Lines())
            if (l.find(part) != std::u16string::npos) return true;
        return false;
    }

private:
    void Run(std::promise<bool>& ready) {
        // unshare moves only the calling thread, which is why this runs here and not in the
        // constructor: the loopback of a new namespace is down, and the TCP tests need the working
        // one. If it is refused, the monitor goes on with the normal queue length.
        if (unshare(CLONE_NEWNET) == 0) {
            if (FILE* f = std::fopen("/proc/sys/net/unix/max_dgram_qlen", "w")) {
                std::fputs("100000", f);
                std::fclose(f);
            }
        }
        const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        // The path must fit the 108 bytes of sun_path; the folder from SetUp plus the socket's
        // name takes 35.
        std::strcpy(a.sun_path, path_.c_str());
        const bool ok = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        timeval tv{0, 20000};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        // Reported on failure as well, since the constructor would otherwise wait forever.
        ready.set_value(ok);
        while (ok && !stop_) {
            unsigned char b[512];
            const ssize_t n = recv(fd, b, sizeof b, 0);
            // Skips the -1 of a receive time-out as well as any datagram that is not one whole
            // record.
            if (n != static_cast<ssize_t>(TRACE_RECORD_SIZE)) continue;
            std::u16string t;
            for (int i = 0; i < 80; ++i) {
                // The text starts at byte 136 of the record as UTF-16 with the low byte first: at
                // most 80 units, ended early by a zero.
                const char16_t c = static_cast<char16_t>(b[136 + 2 * i] | (b[137 + 2 * i] << 8));
                if (!c) break;
                t += c;
            }
            std::lock_guard l(mu_);
            lines_.push_back(std::move(t));
        }
        if (fd >= 0) close(fd);
    }
    fs::path path_;
    bool bound_ = false;
    std::atomic<bool> stop_{false};
    std::mutex mu_;
    // Filled by the monitor's thread and copied out by Lines(), both under mu_.
    std::vector<std::u16string> lines_;
    std::thread thread_;
};

constexpr char kPassword[] = "lanpass";

class ExchangeTest : public ::testing::Test {
protected:
    // The runtime folder has to be set before the monitor binds its socket there, and tracing is
    // turned on only once the socket is bound, so that a test sees its lines from the first one
    // on.
    void SetUp() override {
        char tmpl[] = "/tmp/exchange-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
        monitor_ = std::make_unique<Monitor>(dir_);
        ASSERT_TRUE(monitor_->Bound());
        g_bTraceEnabled = 1;
        device_ = std::make_unique<devsim::Device>(devsim::Model::A1, 0, kPassword);
        // Port 0 lets the system pick a free port, so test runs do not collide; OpenLan asks the
        // transport which one it got.
        tcp_ = std::make_unique<devsim::TcpTransport>(*device_, devsim::TcpOptions{"127.0.0.1", 0, kPassword});
        std::string err;
        ASSERT_TRUE(tcp_->Start(&err)) << err;
    }
    // Undone in the reverse order: tracing stops while the monitor still listens, the transport
    // goes before the device it refers to, and the folder goes last because it holds the monitor's
    // socket.
    void TearDown() override {
        g_bTraceEnabled = 0;
        tcp_.reset();
        device_.reset();
        monitor_.reset();
        fs::remove_all(dir_);
    }
    std::uint32_t OpenLan() {
        char addr[256] = "127.0.0.1";
        char pass[256] = {};
        std::strcpy(pass, kPassword);
        std::uint32_t link = 0;
        EXPECT_EQ(NvVexa_OpenLANComm(addr, tcp_->Port(), pass, nullptr, &link), 0);
        return link;
    }
    static bool LinkClosed(std::uint32_t link) {
        // The library answers a send on a link it does not know with an argument error. On an open
        // link the byte really goes out, so this may be called only after the exchange under test.
        const unsigned char b[1] = {0};
        return NvVexa_SendComm(link, b, 1) == NVVEXA_ERR_ARGUMENT;
    }

    fs::path dir_;
    std::unique_ptr<Monitor> monitor_;
    std::unique_ptr<devsim::Device> device_;
    std::unique_ptr<devsim::TcpTransport> tcp_;
    unsigned char request_[1024];
    unsigned char reply_[4096];
};

TEST_F(ExchangeTest, ReadGroupOverLanKeepsTheLinkOpen) {
    device_->Set("UINF.NAME", "\x83\x8d\x83\x4b\x81\x5b" "7");  // "ロガー7"
    const std::uint32_t link = OpenLan();
    const int n = St_ComData_MakeCmd(u"RUINF", request_, sizeof request_);
    const int got = St_ComData_SendRcv(n, request_, link, sizeof reply_, reply_, 0);
    ASSERT_GT(got, 0);
    std::u16string name;
    EXPECT_EQ(St_ComData_GetStrParam(got, reply_, u"NAME", name), 0);
    EXPECT_EQ(name, u"ロガー7");
    // Success leaves the link to the caller: a second exchange goes over it.
    EXPECT_GT(St_ComData_SendRcv(n, request_, link, sizeof reply_, reply_, 0), 0);
    EXPECT_EQ(NvVexa_CloseComm(link), 0);
    // Two exchanges, each with two start lines.
    EXPECT_EQ(monitor_->Count(u"=========== Communication Start =========="), 4);
    EXPECT_EQ(monitor_->Count(u"<USB Close>"), 0);
}

TEST_F(ExchangeTest, PasswordReachesTheDeviceButNotTheTrace) {
    const std::uint32_t link = OpenLan();
    int n = St_ComData_BeginCmd(u"WNETP", request_, sizeof request_);
    n = St_ComData_AddStrParam(u"PW", u"Zq9secretW", request_, sizeof request_, n);
    n = St_ComData_EndCmd(request_, sizeof request_, n);
    ASSERT_GT(St_ComData_SendRcv(n, request_, link, sizeof reply_, reply_, 0), 0);
    NvVexa_CloseComm(link);
    // The device got the real password, so the stars in the trace come from a masked copy and not
    // from the request.
    EXPECT_EQ(device_->Get("NETP.PW"), std::optional<std::string>("Zq9secretW"));
    // The value starts at byte 15: one '*' ends the first dump line, nine begin the next.
    EXPECT_TRUE(monitor_->Contains(u"Q7..WNETP:PW=..*"));
    EXPECT_TRUE(monitor_->Contains(u"*********"));
    EXPECT_TRUE(monitor_->Contains(u"2a 2a 2a 2a 2a 2a 2a 2a 2a "));
    // The dump breaks its lines after 16 bytes, so 'Z' would end one line and the rest begin the
    // next. The search therefore leaves out the 'Z'; with it, a leaked password would not be
    // found.
    EXPECT_FALSE(monitor_->Contains(u"q9secret"));
    EXPECT_FALSE(monitor_->Contains(u"71 39 73 65"));  // "q9se" in hex
}

TEST_F(ExchangeTest, DeviceStatusErrors) {
    struct Case {
        const char* status;
        int result;
        const char16_t* line;
    };
    // A positive status comes back negated, so 2009 gives -2009. A negative one cannot be negated
    // without looking like success and becomes -99, while the trace line still shows the -5 that
    // was read.
    const Case cases[] = {
        {"2-9", -2009, u"St_ComData_SendRcv() StatusErr=2009"},
        {"0--5", -99, u"St_ComData_SendRcv() StatusErr=-5"},
        {"bad", -99, u"St_ComData_SendRcv() StatusErr=-99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Removes the fault of the previous case, which is set for the same command.
        device_->ClearFaults();
        device_->AddFault({"RUINF", devsim::FaultKind::Status, c.status});
        // A failed exchange closes its link, so each case needs a new one.
        const std::uint32_t link = OpenLan();
        const int n = St_ComData_MakeCmd(u"RUINF", request_, sizeof request_);
        EXPECT_EQ(St_ComData_SendRcv(n, request_, link, sizeof reply_, reply_, 0), c.result);
        EXPECT_TRUE(LinkClosed(link));
        EXPECT_TRUE(monitor_->Contains(c.line)) << monitor_->Text();
    }
    EXPECT_EQ(monitor_->Count(u"<USB Close>"), 3);
}

TEST_F(ExchangeTest, SilentDeviceIsAskedOnceAndWaitedForTwice) {
    device_->AddFault({"RUINF", devsim::FaultKind::Silent});
    const std::uint32_t link = OpenLan();
    const int n = St_ComData_MakeCmd(u"RUINF", request_, sizeof request_);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(St_ComData_SendRcv(n, request_, link, sizeof reply_, reply_, 1), NVVEXA_ERR_TIMEOUT);
    const auto took = std::chrono::steady_clock::now() - t0;
    // The time-out is one second and the reply is waited for twice, so less than two seconds would
    // mean that the second wait was missing. The upper bound leaves room for a busy machine.
    EXPECT_GE(took, std::chrono::milliseconds(2000));
    EXPECT_LT(took, std::chrono::milliseconds(4000));
    EXPECT_TRUE(LinkClosed(link));
    // Only the receive is repeated; the device must see the request once.
    EXPECT_EQ(device_->Requests().size(), 1u);
    EXPECT_TRUE(monitor_->Contains(u"St_ComData_SendRcv() RecvErr=-28"));
    EXPECT_EQ(monitor_->Count(u"<USB Close>"), 1);
}

TEST_F(ExchangeTest, LateReplyIsTakenByTheSecondReceive) {
    // The reply comes after 1500 ms: the first one-second wait has ended by then, and the second
    // runs until about 2000 ms.
    device_->AddFault({"RUINF", devsim::FaultKind::Delay, "", 1500, 60000, 1});
    const std::uint32_t link = OpenLan();
    const int n = St_ComData_MakeCmd(u"RUINF", request_, sizeof request_);
    EXPECT_GT(St_ComData_SendRcv(n, request_, link, sizeof reply_, reply_, 1), 0);
    EXPECT_FALSE(LinkClosed(link));
    EXPECT_EQ(device_->Requests().size(), 1u);
    NvVexa_CloseComm(link);
}

TEST_F(ExchangeTest, ReplyLargerThanTheBufferFails) {
    device_->AddFault({"RUINF", devsim::FaultKind::Oversize, "", 0, 3000});
    const std::uint32_t link = OpenLan();
    const int n = St_ComData_MakeCmd(u"RUINF", request_, sizeof request_);
    // Accepts any failure code; the test below pins the exact one.
    EXPECT_LE(St_ComData_SendRcv(n, request_, link, 1024, reply_, 1), 0);
    EXPECT_TRUE(LinkClosed(link));
}

// The reply came and was unusable: waiting for another one would only make the
// user wait out the whole time-out for the wrong message.
TEST_F(ExchangeTest, OversizedReplyIsBadDataAtOnce) {
    device_->AddFault({"RUINF", devsim::FaultKind::Oversize, "", 0, 3000});
    const std::uint32_t link = OpenLan();
    const int n = St_ComData_MakeCmd(u"RUINF", request_, sizeof request_);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(St_ComData_SendRcv(n, request_, link, 1024, reply_, 0), NVVEXA_ERR_BAD_DATA);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1500));
    EXPECT_TRUE(LinkClosed(link));
    EXPECT_EQ(device_->Requests().size(), 1u);
    EXPECT_TRUE(monitor_->Contains(u"St_ComData_SendRcv() RecvErr=-26")) << monitor_->Text();
    EXPECT_EQ(monitor_->Count(u"<USB Close>"), 1);
}

TEST_F(ExchangeTest, SendFailureIsTriedTwiceThenReported) {
    const std::uint32_t link = OpenLan();
    NvVexa_CloseComm(link);  // the library no longer knows the link
    const int n = St_ComData_MakeCmd(u"RUINF", request_, sizeof request_);
    EXPECT_EQ(St_ComData_SendRcv(n, request_, link, sizeof reply_, reply_, 0), NVVEXA_ERR_ARGUMENT);
    // One start line for each try to send. The close line appears once, after the second try has
    // failed.
    EXPECT_EQ(monitor_->Count(u"=========== Communication Start =========="), 2);
    EXPECT_TRUE(monitor_->Contains(u"St_ComData_SendRcv() SendErr=-31"));
    EXPECT_EQ(monitor_->Count(u"<USB Close>"), 1);
    EXPECT_TRUE(device_->Requests().empty());
}

TEST_F(ExchangeTest, RefusedRequestIsNeverSent) {
    const std::uint32_t link = OpenLan();
    // The capacity of 40 is passed on purpose, although request_ is larger: the item needs 107
    // bytes behind the 10 of the header and is refused.
    int n = St_ComData_BeginCmd(u"WUINF", request_, 40);
    n = St_ComData_AddStrParam(u"DESC", std::u16string(100, u'd'), request_, 40, n);
    n = St_ComData_EndCmd(request_, 40, n);
    ASSERT_EQ(n, COMDATA_ERR_TOO_LONG);
    // The builder's error arrives here as the request length. It must come back unchanged, with
    // the link closed and no start line traced, so callers can pass on a builder's result without
    // checking it first.
    EXPECT_EQ(St_ComData_SendRcv(n, request_, link, sizeof reply_, reply_, 0), COMDATA_ERR_TOO_LONG);
    EXPECT_TRUE(LinkClosed(link));
    EXPECT_TRUE(device_->Requests().empty());
    EXPECT_FALSE(monitor_->Contains(u"=========== Communication Start =========="));
}

TEST_F(ExchangeTest, ReadGroupOverUsb) {
    // Lies inside dir_, so TearDown removes it along with the rest.
    const fs::path ports = dir_ / "ports";
    fs::create_directories(ports);
    setenv("QUBO_USB_PORTS_DIR", ports.c_str(), 1);
    devsim::UsbTransport usb(*device_, ports, 0x1209, 0x0001, device_->Serial());
    std::string err;
    ASSERT_TRUE(usb.Start(&err)) << err;
    // Over USB the device's serial number itself serves as the link in the send and close calls;
    // there is no separate handle as with OpenLANComm.
    ASSERT_EQ(NvVexa_OpenUSBComm(device_->Serial()), 0);
    const int n = St_ComData_MakeCmd(u"RUINF", request_, sizeof request_);
    const int got = St_ComData_SendRcv(n, request_, device_->Serial(), sizeof reply_, reply_, 0);
    EXPECT_GT(got, 0);
    EXPECT_EQ(St_ComData_GetStatus(reply_, got), 0);
    NvVexa_CloseComm(device_->Serial());
    usb.Stop();
    // The environment belongs to the whole process, and the folder is about to be deleted, so
    // later tests must not find it there.
    unsetenv("QUBO_USB_PORTS_DIR");
}

}  // namespace
