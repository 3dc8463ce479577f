// The eight link functions over a USB serial line (tty) and over TCP.

#include "vexacomm/NvVexaComm.h"

#include "vexacomm/FrameAssembler.h"
#include "vexacomm/Settings.h"
#include "vexacomm/UsbPorts.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>
#include <unordered_map>

namespace vexacomm {
namespace {

using Clock = std::chrono::steady_clock;

// Applies when a receive on a USB link is given no positive wait; a LAN link takes its default
// from the settings.
constexpr int kUsbDefaultWaitSec = 5;
constexpr int kSendLimitMs = 5000;
constexpr std::size_t kTextBuffer = 256;  // address and password come in 256-byte buffers
constexpr std::size_t kChallenge = 16;
constexpr std::size_t kMac = 32;

// The table and each call in progress share ownership of a link. The descriptor closes in the
// destructor, so closing a link during a receive does not pull the descriptor from under it.
struct Link {
    enum class Kind { Usb, Lan } kind;
    int fd = -1;
    std::mutex use;  // one exchange at a time on a link
    FrameAssembler frames;
    Link(Kind k, int f) : kind(k), fd(f) {}
    ~Link() {
        if (fd >= 0) close(fd);
    }
};

// Guards g_links and g_nextLan, and is not held during an exchange; that takes Link::use instead,
// so a long receive on one link leaves the others free.
std::mutex g_mu;
std::unordered_map<uint32_t, std::shared_ptr<Link>> g_links;
// USB links are keyed by the device's serial, LAN links by ids handed out from here.
uint32_t g_nextLan = 0x80000000u;

std::shared_ptr<Link> FindLink(uint32_t id) {
    std::lock_guard lock(g_mu);
    auto it = g_links.find(id);
    return it == g_links.end() ? nullptr : it->second;
}

int MsLeft(Clock::time_point end) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    // Never negative, since poll takes a negative timeout as endless.
    return ms <= 0 ? 0 : static_cast<int>(ms);
}

bool MakeRaw(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return false;
    // Raw mode switches off echo, line editing and newline translation, which would alter binary
    // frames.
    cfmakeraw(&t);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

int OpenTty(const std::string& path) {
    // O_NOCTTY keeps the line from becoming the controlling terminal. O_NONBLOCK keeps open from
    // waiting for a carrier and leaves all waiting to poll, with its deadlines.
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    if (!isatty(fd) || !MakeRaw(fd)) {
        close(fd);
        return -1;
    }
    tcflush(fd, TCIOFLUSH);
    return fd;
}

std::optional<UsbPort> FindPort(uint32_t serial) {
    for (auto& p : ListUsbPorts(UsbIdsFromSettings()))
        if (p.serial == serial) return p;
    return std::nullopt;
}

ssize_t ReadSome(const Link& link, unsigned char* buf, std::size_t len) {
    return link.kind == Link::Kind::Lan ? recv(link.fd, buf, len, MSG_DONTWAIT) : read(link.fd, buf, len);
}

// Throws away what the device has already sent: the rest of a reply we could not read.
void Drain(Link& link) {
    // The assembler's bytes precede those still queued in the kernel; keeping them would join
    // pieces that do not belong together.
    link.frames.Clear();
    if (link.kind == Link::Kind::Usb) tcflush(link.fd, TCIFLUSH);
    unsigned char junk[4096];
    // At most 64 reads of 4096 bytes, 256 KiB in all, so a device that keeps sending cannot hold
    // the call here.
    for (int i = 0; i < 64 && ReadSome(link, junk, sizeof junk) > 0; ++i) {
    }
}

bool WriteAll(int fd, bool socket, const unsigned char* data, std::size_t len, int limitMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(limitMs);
    std::size_t done = 0;
    while (done < len) {
        // MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE that would end the
        // process.
        ssize_t n = socket ? send(fd, data + done, len - done, MSG_NOSIGNAL | MSG_DONTWAIT)
                           : write(fd, data + done, len - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        const int left = MsLeft(end);
        // The time is checked only after a write that moved nothing, so even a limit of 0 gives
        // the data one attempt.
        if (left == 0) return false;
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, left);
    }
    return true;
}

// ---- LAN ----

enum class ReadResult { Ok, TimedOut, Closed, Failed };

// Collects exactly len bytes before the deadline. The count in got is valid on failure too: Login
// uses it to tell a closure before the first byte from one midway.
ReadResult ReadExact(int fd, unsigned char* out, std::size_t len, Clock::time_point end, std::size_t* got) {
    *got = 0;
    while (*got < len) {
        pollfd p{fd, POLLIN, 0};
        const int r = poll(&p, 1, MsLeft(end));
        if (r == 0) return ReadResult::TimedOut;
        if (r < 0) {
            if (errno == EINTR) continue;
            return ReadResult::Failed;
        }
        ssize_t n = recv(fd, out + *got, len - *got, MSG_DONTWAIT);
        if (n == 0) return ReadResult::Closed;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return errno == ECONNRESET ? ReadResult::Closed : ReadResult::Failed;
        }
        *got += static_cast<std::size_t>(n);
    }
    return ReadResult::Ok;
}

int ConnectTcp(const std::string& host, uint16_t port, Clock::time_point end) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* res = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res) != 0) return -1;
    int fd = -1;
    // Tries the resolved addresses in turn under one deadline, until one connects or the time is
    // up. The socket returned is non-blocking and the caller's to close.
    for (addrinfo* a = res; a && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) continue;
        bool ok = connect(fd, a->ai_addr, a->ai_addrlen) == 0;
        // A non-blocking connect goes on in the background: becoming writable marks its end, and
        // SO_ERROR tells whether it succeeded.
        if (!ok && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int r;
            do r = poll(&p, 1, MsLeft(end));
            while (r < 0 && errno == EINTR);
            int soErr = 0;
            socklen_t l = sizeof soErr;
            ok = r > 0 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &l) == 0 && soErr == 0;
        }
        if (!ok) {
            close(fd);
            fd = -1;
            if (MsLeft(end) == 0) break;
        }
    }
    freeaddrinfo(res);
    if (fd >= 0) {
        int one = 1;
        // Frames are small and strictly request/reply: never wait to coalesce.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return fd;
}

// The device's challenge, our HMAC answer, its verdict. The password itself never leaves us.
int Login(int fd, const unsigned char* password, std::size_t passwordLen, Clock::time_point end) {
    unsigned char hello[4 + kChallenge];
    std::size_t got = 0;
    switch (ReadExact(fd, hello, sizeof hello, end, &got)) {
    case ReadResult::Ok: break;
    case ReadResult::TimedOut: return NVVEXA_ERR_TIMEOUT;
    // Closed before a word: the device took the connection only to turn it away.
    case ReadResult::Closed: return got == 0 ? NVVEXA_ERR_LAN_CONNECT : NVVEXA_ERR_CONNECTING;
    case ReadResult::Failed: return NVVEXA_ERR_CONNECTING;
    }
    if (std::memcmp(hello, "QLNK", 4) != 0) return NVVEXA_ERR_BAD_DATA;

    unsigned char answer[4 + kMac] = {'Q', 'A', 'U', 'T'};
    unsigned int macLen = 0;
    static const unsigned char kNoKey = 0;
    // HMAC-SHA256 over the 16 challenge bytes, keyed with the password and written straight behind
    // the magic, for an answer of 4 + 32 = 36 bytes.
    if (!HMAC(EVP_sha256(), passwordLen ? password : &kNoKey, static_cast<int>(passwordLen), hello + 4,
              kChallenge, answer + 4, &macLen) ||
        macLen != kMac)
        return NVVEXA_ERR_CONNECTING;
    const bool sent = WriteAll(fd, true, answer, sizeof answer, MsLeft(end));
    // Wiped before the result is looked at, so that both outcomes are covered.
    OPENSSL_cleanse(answer, sizeof answer);
    if (!sent) return NVVEXA_ERR_CONNECTING;

    unsigned char verdict[4];
    switch (ReadExact(fd, verdict, sizeof verdict, end, &got)) {
    case ReadResult::Ok: break;
    case ReadResult::TimedOut: return NVVEXA_ERR_TIMEOUT;
    case ReadResult::Closed:
    case ReadResult::Failed: return NVVEXA_ERR_CONNECTING;
    }
    // The literal's closing zero is compared as the fourth byte: the device sends Q, O, K and 0.
    if (std::memcmp(verdict, "QOK", 4) == 0) return 0;
    if (std::memcmp(verdict, "QNG", 4) == 0) return NVVEXA_ERR_PASSWORD;
    return NVVEXA_ERR_BAD_DATA;
}

}  // namespace
}  // namespace vexacomm

using namespace vexacomm;

extern "C" {

int NvVexa_GetConnectNum(unsigned char* /*buf*/, int /*size*/, int productCode, int /*flag*/) {
    UsbIds ids = UsbIdsFromSettings();
    // A code from 1 to 65535 replaces the configured product id; any other value leaves it.
    if (productCode > 0 && productCode <= 0xFFFF) ids.pid = static_cast<uint16_t>(productCode);
    return static_cast<int>(ListUsbPorts(ids).size());
}

int NvVexa_GetSerial(uint32_t* serials, int count, int productCode, int deviceCount) {
    if (!serials || count <= 0) return NVVEXA_ERR_ARGUMENT;
    UsbIds ids = UsbIdsFromSettings();
    if (productCode > 0 && productCode <= 0xFFFF) ids.pid = static_cast<uint16_t>(productCode);
    // A positive deviceCount can only lower the limit: count 8 with deviceCount 3 gives at most 3
    // serials.
    const int limit = deviceCount > 0 && deviceCount < count ? deviceCount : count;
    int n = 0;
    for (const auto& p : ListUsbPorts(ids)) {
        if (n == limit) break;
        serials[n++] = p.serial;
    }
    return n;
}

int NvVexa_ClearCommBuf(uint32_t serial, int /*flag*/) {
    // An open USB link is drained through its own descriptor, once the exchange in progress has
    // ended. Any other id is looked up as the serial of a port.
    if (auto link = FindLink(serial); link && link->kind == Link::Kind::Usb) {
        std::lock_guard use(link->use);
        Drain(*link);
        return 0;
    }
    auto port = FindPort(serial);
    if (!port) return NVVEXA_ERR_USB_OPEN;
    int fd = OpenTty(port->path);  // opening flushes
    if (fd < 0) return NVVEXA_ERR_USB_OPEN;
    close(fd);
    return 0;
}

int NvVexa_OpenUSBComm(uint32_t serial) {
    auto port = FindPort(serial);
    if (!port) return NVVEXA_ERR_USB_OPEN;
    int fd = OpenTty(port->path);
    if (fd < 0) return NVVEXA_ERR_USB_OPEN;
    // The link owns the descriptor from here on: if the id turns out to be taken, destroying the
    // link closes it.
    auto link = std::make_shared<Link>(Link::Kind::Usb, fd);
    std::lock_guard lock(g_mu);
    // Already open (or the id is held by a LAN link): a second owner would interleave frames.
    if (!g_links.emplace(serial, link).second) return NVVEXA_ERR_USB_OPEN;
    return 0;
}

int NvVexa_OpenLANComm(const char* address, uint16_t port, const char* password, void* /*window*/,
                       uint32_t* link) {
    if (!address || !password || !link) return NVVEXA_ERR_ARGUMENT;
    // Reads at most 256 bytes, so an address that fills its buffer without a closing zero is not
    // read past the end.
    const std::string host(address, strnlen(address, kTextBuffer));
    const std::size_t passwordLen = strnlen(password, kTextBuffer);
    if (host.empty() || port == 0) return NVVEXA_ERR_LAN_CONNECT;

    // One deadline covers both connecting and logging in.
    const auto end = Clock::now() + std::chrono::milliseconds(LanTimeoutMsFromSettings());
    int fd = ConnectTcp(host, port, end);
    if (fd < 0) return NVVEXA_ERR_LAN_CONNECT;
    if (int rc = Login(fd, reinterpret_cast<const unsigned char*>(password), passwordLen, end); rc != 0) {
        // No Link owns the descriptor yet, so it is closed by hand.
        close(fd);
        return rc;
    }
    auto l = std::make_shared<Link>(Link::Kind::Lan, fd);
    std::lock_guard lock(g_mu);
    // LAN ids come from the upper half, skipping any id in use (an open USB serial included).
    uint32_t id = g_nextLan;
    while (id == 0 || g_links.count(id)) ++id;
    // After id 0xFFFFFFFF the sum wraps to 0, and the next search starts at 0x80000000 again.
    g_nextLan = id + 1 < 0x80000000u ? 0x80000000u : id + 1;
    g_links.emplace(id, std::move(l));
    *link = id;
    return 0;
}

int NvVexa_SendComm(uint32_t linkId, const unsigned char* data, int len) {
    if (!data || len <= 0) return NVVEXA_ERR_ARGUMENT;
    auto link = FindLink(linkId);
    if (!link) return NVVEXA_ERR_ARGUMENT;
    // Sending and receiving share this lock: a send from another thread waits until a running
    // receive returns.
    std::lock_guard use(link->use);
    return WriteAll(link->fd, link->kind == Link::Kind::Lan, data, static_cast<std::size_t>(len), kSendLimitMs)
               ? 0
               : NVVEXA_ERR_SEND;
}

int NvVexa_RecvComm(uint32_t linkId, unsigned char* buf, int capacity, int wait) {
    if (!buf || capacity <= 0) return NVVEXA_ERR_ARGUMENT;
    auto link = FindLink(linkId);
    if (!link) return NVVEXA_ERR_ARGUMENT;
    std::lock_guard use(link->use);

    // A positive wait is in seconds and capped at 3600, so the product, at most 3,600,000 ms, fits
    // an int.
    const int waitMs = wait > 0 ? std::min(wait, 3600) * 1000
                       : link->kind == Link::Kind::Lan ? LanTimeoutMsFromSettings()
                                                       : kUsbDefaultWaitSec * 1000;
    const auto end = Clock::now() + std::chrono::milliseconds(waitMs);
    unsigned char chunk[4096];
    for (;;) {
        // The assembler is asked before the line is read, since an earlier read may have brought
        // in more than one frame.
        const int r = link->frames.Take(buf, static_cast<std::size_t>(capacity));
        if (r > 0) return r;
        // No drain here: the assembler skips the rest of the long frame in later calls and so
        // stays in step.
        if (r == FrameAssembler::kTooLong) return NVVEXA_ERR_BAD_DATA;
        if (r == FrameAssembler::kBad) {
            // After bytes that cannot start a frame the boundaries are lost, so whatever else has
            // arrived is thrown away too.
            Drain(*link);
            return NVVEXA_ERR_BAD_DATA;
        }
        pollfd p{link->fd, POLLIN, 0};
        const int pr = poll(&p, 1, MsLeft(end));
        if (pr == 0) return NVVEXA_ERR_TIMEOUT;
        if (pr < 0) {
            if (errno == EINTR) continue;
            return NVVEXA_ERR_TIMEOUT;
        }
        const ssize_t n = ReadSome(*link, chunk, sizeof chunk);
        if (n > 0) {
            link->frames.Feed(chunk, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        // The line hung up or the peer closed: a reply cut short is malformed, none at all is missing.
        const bool partial = link->frames.Pending() > 0;
        // The piece of a cut reply must not end up in front of later bytes.
        link->frames.Clear();
        return partial ? NVVEXA_ERR_BAD_DATA : NVVEXA_ERR_TIMEOUT;
    }
}

int NvVexa_CloseComm(uint32_t linkId) {
    std::shared_ptr<Link> link;
    {
        std::lock_guard lock(g_mu);
        auto it = g_links.find(linkId);
        if (it == g_links.end()) return NVVEXA_ERR_ARGUMENT;
        // Taking over the table's reference lets the link be destroyed, if this was the last one,
        // after g_mu is released.
        link = std::move(it->second);
        g_links.erase(it);
    }
    // Wakes a receive still waiting on another thread; the descriptor closes with the last user.
    if (link->kind == Link::Kind::Lan) shutdown(link->fd, SHUT_RDWR);
    return 0;
}

}  // extern "C"
