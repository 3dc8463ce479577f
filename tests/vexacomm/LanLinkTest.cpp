// The LAN side of the link library against the simulator's TCP transport on loopback.

#include "vexacomm/NvVexaComm.h"
#include "TestPeer.h"
#include "devsim/transport/TcpTransport.h"
#include "devsim/transport/UsbTransport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

using namespace vexatest;
using Clock = std::chrono::steady_clock;

namespace {

// "テスト" in CP932: the password is taken as the bytes it is given.
const std::string kPassword = "\x83\x65\x83\x58\x83\x67pw";

// Copies at most 255 bytes into a zeroed 256-byte array, so the last byte stays zero and a longer
// string is cut rather than left unterminated.
struct TextBuf {
    char b[256] = {};
    explicit TextBuf(const std::string& s) { std::memcpy(b, s.data(), std::min<std::size_t>(s.size(), 255)); }
};

int Open(uint16_t port, const std::string& password, uint32_t* link, const std::string& host = "127.0.0.1") {
    TextBuf addr(host), pw(password);
    return NvVexa_OpenLANComm(addr.b, port, pw.b, nullptr, link);
}

class LanLinkTest : public ::testing::Test {
protected:
    // The time-out is set before any link is opened. A null error text is not used here: a failed
    // start prints err and ends the test before its body runs.
    void SetUp() override {
        setenv("QUBO_LAN_TIMEOUT_MS", "1500", 1);
        devsim::TcpOptions o;
        o.password = kPassword;
        tcp_ = std::make_unique<devsim::TcpTransport>(device_, o);
        std::string err;
        ASSERT_TRUE(tcp_->Start(&err)) << err;
    }
    void TearDown() override { unsetenv("QUBO_LAN_TIMEOUT_MS"); }

    // One request/reply pair; the reply's bytes, or the error code as the only element's sign.
    int Exchange(uint32_t link, const std::string& body, Bytes* reply, int wait = 2) {
        // A send failure is returned at once. Otherwise the result is that of the receive: above
        // zero it is the reply's byte count, and at or below zero *reply keeps whatever it held
        // before, so callers check the result before they compare bytes.
        const Bytes req = MakeFrame(body);
        if (int rc = NvVexa_SendComm(link, req.data(), static_cast<int>(req.size())); rc != 0) return rc;
        unsigned char buf[1024];
        const int n = NvVexa_RecvComm(link, buf, sizeof buf, wait);
        if (n > 0) reply->assign(buf, buf + n);
        return n;
    }

    // Declared before tcp_ so that it is destroyed after it: the transport is built on this device
    // and hands requests to it.
    AnswerDevice device_;
    std::unique_ptr<devsim::TcpTransport> tcp_;
};

TEST_F(LanLinkTest, LoginAndExchange) {
    uint32_t link = 0;
    ASSERT_EQ(Open(tcp_->Port(), kPassword, &link), 0);
    // One login carries all three exchanges below.
    EXPECT_EQ(tcp_->LoginCount(), 1);
    Bytes reply;
    for (const char* body : {"RUINF:", "RNETP:", "EBSTS:"}) {
        ASSERT_GT(Exchange(link, body, &reply), 0) << body;
        EXPECT_EQ(reply, AnswerDevice::ReplyTo(MakeFrame(body)));
    }
    EXPECT_EQ(NvVexa_CloseComm(link), 0);
    // The first close ends the id's life, so a second close of the same id is an argument error.
    EXPECT_EQ(NvVexa_CloseComm(link), NVVEXA_ERR_ARGUMENT);
}

TEST_F(LanLinkTest, HostNameIsResolved) {
    uint32_t link = 0;
    ASSERT_EQ(Open(tcp_->Port(), kPassword, &link, "localhost"), 0);
    Bytes reply;
    EXPECT_GT(Exchange(link, "RUINF:", &reply), 0);
    NvVexa_CloseComm(link);
}

TEST_F(LanLinkTest, EmptyPasswordOnBothSides) {
    // The password is changed on a running transport and applies to the logins that follow.
    tcp_->SetPassword("");
    uint32_t link = 0;
    ASSERT_EQ(Open(tcp_->Port(), "", &link), 0);
    NvVexa_CloseComm(link);
    EXPECT_EQ(Open(tcp_->Port(), "x", &link), NVVEXA_ERR_PASSWORD);
}

// The stream is recorded on its way through a relay: the password is in it
// neither on a refused login nor on an accepted one.
TEST_F(LanLinkTest, PasswordNeverCrossesTheWire) {
    Relay relay(tcp_->Port());
    uint32_t link = 0;
    // Shares its first four bytes with kPassword and then differs, so the search for those four
    // bytes below covers both logins.
    const std::string wrong = "\x83\x65\x83\x58secret";
    EXPECT_EQ(Open(relay.Port(), wrong, &link), NVVEXA_ERR_PASSWORD);
    ASSERT_EQ(Open(relay.Port(), kPassword, &link), 0);
    Bytes reply;
    EXPECT_GT(Exchange(link, "RUINF:", &reply), 0);
    NvVexa_CloseComm(link);

    // The relay stores bytes before it forwards them, so whatever the library has already received
    // is in this copy.
    const std::string wire = relay.Captured();
    // These four markers show that both logins really passed through the relay. Without them the
    // searches for the secrets would also succeed on an empty recording.
    EXPECT_NE(wire.find("QLNK"), std::string::npos);
    EXPECT_NE(wire.find("QAUT"), std::string::npos);
    // The explicit length 4 keeps the zero byte in the searched string; built from the literal
    // alone it would stop after three characters.
    EXPECT_NE(wire.find(std::string("QNG\0", 4)), std::string::npos);
    EXPECT_NE(wire.find(std::string("QOK\0", 4)), std::string::npos);
    for (const std::string& secret : {wrong, kPassword, std::string("secret"), std::string("\x83\x65\x83\x58")})
        EXPECT_EQ(wire.find(secret), std::string::npos) << "password bytes on the wire";
}

TEST_F(LanLinkTest, RefusedLoginsAreWrongPassword) {
    uint32_t link = 0;
    EXPECT_EQ(Open(tcp_->Port(), "wrong", &link), NVVEXA_ERR_PASSWORD);
    // kPassword is 8 bytes long, three two-byte characters and "pw"; the first 6 bytes leave out
    // just the "pw".
    EXPECT_EQ(Open(tcp_->Port(), kPassword.substr(0, 6), &link), NVVEXA_ERR_PASSWORD) << "a prefix is not enough";
    // With this switch on, even the right password is refused, and the library reports it the same
    // way as a wrong one.
    tcp_->SetRejectLogin(true);
    EXPECT_EQ(Open(tcp_->Port(), kPassword, &link), NVVEXA_ERR_PASSWORD);
    tcp_->SetRejectLogin(false);
    ASSERT_EQ(Open(tcp_->Port(), kPassword, &link), 0);
    NvVexa_CloseComm(link);
    // Four logins were tried on this device and three were refused; the count covers the accepted
    // one.
    EXPECT_EQ(tcp_->LoginCount(), 1);
}

TEST_F(LanLinkTest, NoDeviceMeansCannotConnect) {
    uint32_t link = 0;
    tcp_->SetRefusing(true);
    EXPECT_EQ(Open(tcp_->Port(), kPassword, &link), NVVEXA_ERR_LAN_CONNECT);
    // Read before Stop so that the next attempts go to the port that was listening a moment ago.
    const uint16_t port = tcp_->Port();
    tcp_->Stop();
    EXPECT_EQ(Open(port, kPassword, &link), NVVEXA_ERR_LAN_CONNECT);
    EXPECT_EQ(Open(port, kPassword, &link, ""), NVVEXA_ERR_LAN_CONNECT);
    EXPECT_EQ(Open(0, kPassword, &link), NVVEXA_ERR_LAN_CONNECT);
    // The top-level name "invalid" is reserved and does not resolve, so this covers a failed name
    // lookup rather than a failed connect.
    EXPECT_EQ(Open(port, kPassword, &link, "no-such-host.invalid"), NVVEXA_ERR_LAN_CONNECT);
    // A null address is a caller's mistake and has its own code, unlike the empty host name above.
    EXPECT_EQ(NvVexa_OpenLANComm(nullptr, port, "", nullptr, &link), NVVEXA_ERR_ARGUMENT);
}

TEST_F(LanLinkTest, SilentDeviceTimesOut) {
    uint32_t link = 0;
    ASSERT_EQ(Open(tcp_->Port(), kPassword, &link), 0);
    devsim::Response silent;
    silent.silent = true;
    // Queued for the next request alone; the device takes each scripted response off its queue
    // once.
    device_.Next(silent);
    Bytes reply;
    const auto t0 = Clock::now();
    EXPECT_EQ(Exchange(link, "RUINF:", &reply, 1), NVVEXA_ERR_TIMEOUT);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    // The wait is 1 s. The lower bound allows 50 ms for clock and rounding differences, the upper
    // one leaves room for a busy machine.
    EXPECT_GE(ms, 950);
    EXPECT_LT(ms, 3000);
    // Wait 0 takes the LAN reply time-out setting (1.5 s here).
    device_.Next(silent);
    // Sent outside Exchange so that the clock starts after the send and a wait of 0 is measured on
    // the receive alone.
    const Bytes req = MakeFrame("RUINF:");
    ASSERT_EQ(NvVexa_SendComm(link, req.data(), static_cast<int>(req.size())), 0);
    unsigned char buf[64];
    const auto t1 = Clock::now();
    EXPECT_EQ(NvVexa_RecvComm(link, buf, sizeof buf, 0), NVVEXA_ERR_TIMEOUT);
    const auto ms0 = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t1).count();
    EXPECT_GE(ms0, 1400);
    EXPECT_LT(ms0, 3500);
    NvVexa_CloseComm(link);
}

TEST_F(LanLinkTest, SlowReplyWithinTheWaitArrives) {
    uint32_t link = 0;
    ASSERT_EQ(Open(tcp_->Port(), kPassword, &link), 0);
    devsim::Response slow;
    // 400 ms is well inside the 1 s wait given to Exchange below.
    slow.delayMs = 400;
    slow.bytes = AnswerDevice::ReplyTo(MakeFrame("RUINF:"));
    device_.Next(slow);
    Bytes reply;
    EXPECT_GT(Exchange(link, "RUINF:", &reply, 1), 0);
    EXPECT_EQ(reply, slow.bytes);
    NvVexa_CloseComm(link);
}

TEST_F(LanLinkTest, ReplyDribbledByteByByteIsReassembled) {
    // The relay pauses 500 µs after each byte from the device, so the login's challenge and
    // verdict arrive in pieces as well as the reply.
    Relay relay(tcp_->Port(), 500);
    uint32_t link = 0;
    ASSERT_EQ(Open(relay.Port(), kPassword, &link), 0);
    devsim::Response big;
    // The body is 11 + 2 + 128 = 141 bytes and the frame 147, so the reply takes at least 73.5 ms
    // to arrive. The zero byte inside shows that the data is not handled as text.
    big.bytes = MakeFrame("RALRM:ITEM=" + std::string("\x80\x00", 2) + std::string(128, 'a'));
    device_.Next(big);
    Bytes reply;
    ASSERT_EQ(Exchange(link, "RALRM:", &reply, 3), static_cast<int>(big.bytes.size()));
    EXPECT_EQ(reply, big.bytes);
    NvVexa_CloseComm(link);
}

// Replies that are not whole frames: the table names the device's bytes and the result.
TEST_F(LanLinkTest, MalformedAndMissingReplies) {
    // A length field of 40 announces a frame of 46 bytes, of which the cut-short rows deliver 6.
    // That gives a time-out while the line is up but bad data once it drops, whereas a drop before
    // any byte counts as a time-out. The row longer than its buffer has a 106-byte body, so a
    // 112-byte frame meets a capacity of 64.
    const struct {
        const char* what;
        Bytes bytes;
        int capacity;
        int goAwayMs;  // the device drops the line after these bytes
        int expected;
    } cases[] = {
        {"bad magic", ToBytes(std::string("Q8\x06\x00RUINF:\x00\x00", 12)), 256, 0, NVVEXA_ERR_BAD_DATA},
        {"not a frame at all", ToBytes("HTTP/1.1 400 Bad Request\r\n\r\n"), 256, 0, NVVEXA_ERR_BAD_DATA},
        {"length too short for a frame", ToBytes(std::string("Q7\x01\x00:\x3a\x00", 7)), 256, 0,
         NVVEXA_ERR_BAD_DATA},
        {"longer than the buffer", MakeFrame("RUINF:" + std::string(100, 'z')), 64, 0, NVVEXA_ERR_BAD_DATA},
        {"cut short, line still up", Bytes{'Q', '7', 40, 0, 'R', 'U'}, 256, 0, NVVEXA_ERR_TIMEOUT},
        {"cut short, then the line drops", Bytes{'Q', '7', 40, 0, 'R', 'U'}, 256, 200, NVVEXA_ERR_BAD_DATA},
        {"nothing, then the line drops", Bytes{}, 256, 200, NVVEXA_ERR_TIMEOUT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets its own link, so bytes left over from one malformed reply can't be read as
        // the start of the next.
        uint32_t link = 0;
        ASSERT_EQ(Open(tcp_->Port(), kPassword, &link), 0);
        devsim::Response r;
        r.bytes = c.bytes;
        r.goAwayMs = c.goAwayMs;
        device_.Next(r);
        const Bytes req = MakeFrame("RUINF:");
        ASSERT_EQ(NvVexa_SendComm(link, req.data(), static_cast<int>(req.size())), 0);
        std::vector<unsigned char> buf(static_cast<std::size_t>(c.capacity));
        const auto t0 = Clock::now();
        EXPECT_EQ(NvVexa_RecvComm(link, buf.data(), c.capacity, 1), c.expected);
        if (c.goAwayMs > 0) {
            // The receive may wait 1 s, so ending within 900 ms shows that the drop ended it and
            // not the time-out.
            EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(900)) << "a dropped line ends the wait";
            // Waits 200 + 300 = 500 ms so that the device is accepting connections again when the
            // next row opens its link.
            usleep(static_cast<useconds_t>(c.goAwayMs + 300) * 1000);
        }
        NvVexa_CloseComm(link);
    }
}

TEST_F(LanLinkTest, DeviceRestartRefusesThenAcceptsAgain) {
    uint32_t link = 0;
    ASSERT_EQ(Open(tcp_->Port(), kPassword, &link), 0);
    devsim::Response restart;
    restart.bytes = AnswerDevice::ReplyTo(MakeFrame("EINIT:"));
    // The device refuses connections for this long after its reply; the pauses below are chosen
    // around it.
    restart.goAwayMs = 1000;
    device_.Next(restart);
    Bytes reply;
    ASSERT_GT(Exchange(link, "EINIT:", &reply), 0) << "the reply comes before the device goes";
    unsigned char buf[64];
    // This must return early, on the closed line. If it used its full second, the 1000 ms of
    // refusal would be over before the next Open, which expects to be refused.
    EXPECT_EQ(NvVexa_RecvComm(link, buf, sizeof buf, 1), NVVEXA_ERR_TIMEOUT) << "closed, nothing more";
    NvVexa_CloseComm(link);
    usleep(300 * 1000);
    EXPECT_EQ(Open(tcp_->Port(), kPassword, &link), NVVEXA_ERR_LAN_CONNECT);
    // Together with the 300 ms above this makes 1500 ms, past the 1000 ms of absence.
    usleep(1200 * 1000);
    ASSERT_EQ(Open(tcp_->Port(), kPassword, &link), 0);
    EXPECT_GT(Exchange(link, "RUINF:", &reply), 0);
    NvVexa_CloseComm(link);
}

TEST_F(LanLinkTest, SimulatorStopsAndStartsOnTheSamePort) {
    const uint16_t port = tcp_->Port();
    tcp_->Stop();
    uint32_t link = 0;
    EXPECT_EQ(Open(port, kPassword, &link), NVVEXA_ERR_LAN_CONNECT);
    ASSERT_TRUE(tcp_->Start(nullptr));
    // A restart has to keep the port, since a client goes on using the address it was given.
    EXPECT_EQ(tcp_->Port(), port);
    ASSERT_EQ(Open(port, kPassword, &link), 0);
    NvVexa_CloseComm(link);
}

// ---- a peer that breaks the login ----

TEST(LanLoginTest, BrokenLoginExchanges) {
    // Shorter than the 1 s for which the silent peers below hold the connection, so the library's
    // time-out comes before the peer's close and the two outcomes stay apart.
    setenv("QUBO_LAN_TIMEOUT_MS", "700", 1);
    // A complete challenge is 20 bytes: "QLNK" and 16 more. MSG_NOSIGNAL keeps a send to a closed
    // connection from ending the test process with SIGPIPE.
    auto greet = [](int fd) { send(fd, "QLNK0123456789abcdef", 20, MSG_NOSIGNAL); };
    // Reads the library's whole 36-byte answer, in as many pieces as TCP delivers, so that what
    // the peer does next falls after the answer and not in the middle of it. It gives up when the
    // library closes or the read fails.
    auto readAnswer = [](int fd) {
        char buf[36];
        std::size_t got = 0;
        while (got < sizeof buf) {
            ssize_t n = recv(fd, buf + got, sizeof buf - got, 0);
            if (n <= 0) return;
            got += static_cast<std::size_t>(n);
        }
    };
    const struct {
        const char* what;
        // Runs on the peer's thread; the connection is closed as soon as it returns, which is what
        // the cut-short and closed rows rely on.
        std::function<void(int)> serve;
        int expected;
    } cases[] = {
        {"no challenge", [](int) { usleep(1000 * 1000); }, NVVEXA_ERR_TIMEOUT},
        {"not a challenge", [](int fd) { send(fd, "SSH-2.0-OpenSSH_9.2\r\n", 21, MSG_NOSIGNAL); }, NVVEXA_ERR_BAD_DATA},
        {"challenge cut short", [](int fd) { send(fd, "QLNK0123", 8, MSG_NOSIGNAL); }, NVVEXA_ERR_CONNECTING},
        {"closed before the verdict", [&](int fd) { greet(fd); readAnswer(fd); }, NVVEXA_ERR_CONNECTING},
        {"no verdict", [&](int fd) { greet(fd); readAnswer(fd); usleep(1000 * 1000); }, NVVEXA_ERR_TIMEOUT},
        {"unknown verdict", [&](int fd) { greet(fd); readAnswer(fd); send(fd, "QMAYBE", 4, MSG_NOSIGNAL); },
         NVVEXA_ERR_BAD_DATA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Leaving the loop body joins the peer's thread, so a row whose peer sleeps for 1 s is
        // over before the next row starts.
        RawTcpPeer peer(c.serve);
        uint32_t link = 0;
        EXPECT_EQ(Open(peer.Port(), "pw", &link), c.expected);
    }
    unsetenv("QUBO_LAN_TIMEOUT_MS");
}

// ---- link ids ----

TEST_F(LanLinkTest, LinkIdsNeverCollide) {
    // Created before the USB transport, which works in its folder, and therefore removed after it.
    TempPortsDir ports;
    devsim::UsbTransport usb(device_, ports.Path(), 0x1209, 0x0001, 0x00001234);
    ASSERT_TRUE(usb.Start(nullptr));
    // A USB link is addressed by its serial number, here 0x1234, while a LAN link gets its id from
    // the library. Both kinds go through the same send, receive and close calls, so the ids must
    // differ.
    ASSERT_EQ(NvVexa_OpenUSBComm(0x1234), 0);
    uint32_t a = 0, b = 0;
    ASSERT_EQ(Open(tcp_->Port(), kPassword, &a), 0);
    ASSERT_EQ(Open(tcp_->Port(), kPassword, &b), 0);
    EXPECT_NE(a, b);
    EXPECT_NE(a, 0x1234u);
    EXPECT_NE(b, 0x1234u);
    // Each link answers on its own.
    Bytes ra, rb, ru;
    // The order differs from the order of opening and each link sends a different command. The
    // reply repeats the command's name, so an answer delivered to the wrong link shows up in the
    // comparisons.
    ASSERT_GT(Exchange(b, "RNETP:", &rb), 0);
    ASSERT_GT(Exchange(0x1234, "RUINF:", &ru), 0);
    ASSERT_GT(Exchange(a, "EBSTS:", &ra), 0);
    EXPECT_EQ(ra, AnswerDevice::ReplyTo(MakeFrame("EBSTS:")));
    EXPECT_EQ(rb, AnswerDevice::ReplyTo(MakeFrame("RNETP:")));
    EXPECT_EQ(ru, AnswerDevice::ReplyTo(MakeFrame("RUINF:")));
    EXPECT_EQ(NvVexa_CloseComm(a), 0);
    EXPECT_EQ(NvVexa_CloseComm(b), 0);
    EXPECT_EQ(NvVexa_CloseComm(0x1234), 0);
}

// Several threads, each with its own link, at once.
TEST_F(LanLinkTest, LinksOnSeveralThreads) {
    std::vector<std::thread> threads;
    // Shared by the four workers, hence atomic. A worker that can't open its link returns early
    // and leaves its 20 exchanges uncounted.
    std::atomic<int> good{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            uint32_t link = 0;
            if (Open(tcp_->Port(), kPassword, &link) != 0) return;
            for (int i = 0; i < 20; ++i) {
                Bytes reply;
                if (Exchange(link, "RUINF:", &reply) > 0 && reply == AnswerDevice::ReplyTo(MakeFrame("RUINF:")))
                    ++good;
            }
            NvVexa_CloseComm(link);
        });
    }
    // The workers hold references to good and to the fixture, so they are joined before either
    // goes away.
    for (auto& t : threads) t.join();
    // 4 threads with 20 exchanges each.
    EXPECT_EQ(good.load(), 80);
}

}  // namespace
