/*
 * Stands in for the far end of a link, so tests can decide what the library receives and when.
 * Requests are answered in the frame format built by MakeFrame, from a queue of scripted responses
 * or, when that is empty, from the request itself. The TCP peers share a loopback listener and an
 * accept loop that watches a stop flag; each runs on its own thread, which its destructor stops
 * and joins before closing the listener. The USB side is a pseudo-terminal published as a symbolic
 * link in a ports folder and driven directly from the test's thread.
 */
#include "TestPeer.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace vexatest {

namespace {

int ListenLoopback(uint16_t* port) {
    // The address leaves the port at 0, so the system picks a free one and getsockname reads it
    // back. Tests therefore don't compete for fixed ports.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 8) != 0)
        throw std::runtime_error("loopback listener");
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}

// Waits for a connection while checking stop every 50 ms.
int AcceptUnlessStopped(int listener, const std::atomic<bool>& stop) {
    // Gives -1 on a stop and also when accept fails; the callers end their thread in both cases.
    while (!stop) {
        pollfd p{listener, POLLIN, 0};
        if (poll(&p, 1, 50) > 0) return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    }
    return -1;
}

}  // namespace

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The length and the checksum are stored low byte first, and the checksum is the sum of the body
// bytes cut to 16 bits. "RUINF:" has length 06 00 and sum 446 = 0x1BE, stored as BE 01, which
// makes a 12-byte frame.
Bytes MakeFrame(const std::string& body) {
    Bytes f = {'Q', '7', static_cast<unsigned char>(body.size() & 0xFF),
               static_cast<unsigned char>(body.size() >> 8)};
    unsigned sum = 0;
    for (unsigned char c : body) {
        f.push_back(c);
        sum += c;
    }
    f.push_back(static_cast<unsigned char>(sum & 0xFF));
    f.push_back(static_cast<unsigned char>((sum >> 8) & 0xFF));
    return f;
}

Bytes AnswerDevice::ReplyTo(const Bytes& request) {
    std::string name;
    // The name starts after the 4 header bytes and ends at the first colon. A request for RUINF
    // gives an 18-byte body and a 24-byte reply frame.
    for (std::size_t i = 4; i < request.size() && request[i] != ':'; ++i) name += static_cast<char>(request[i]);
    return MakeFrame(name + ":STATUS=" + std::string("\x03\x00", 2) + "0-0");
}

devsim::Response AnswerDevice::Handle(const Bytes& request, devsim::Transport) {
    // Requests may arrive on transport threads while the test queues responses or reads the
    // record.
    std::lock_guard lock(mu_);
    requests_.push_back(request);
    // Scripted responses are used once each, in the order they were queued; the request is
    // recorded either way.
    if (!script_.empty()) {
        devsim::Response r = std::move(script_.front());
        script_.erase(script_.begin());
        return r;
    }
    devsim::Response r;
    r.bytes = ReplyTo(request);
    return r;
}

void AnswerDevice::Next(devsim::Response r) {
    std::lock_guard lock(mu_);
    script_.push_back(std::move(r));
}

std::vector<Bytes> AnswerDevice::Requests() const {
    std::lock_guard lock(mu_);
    return requests_;
}

TempPortsDir::TempPortsDir() {
    // mkdtemp replaces the X's in place, so the string holds the real folder name afterwards.
    std::string tmpl = (std::filesystem::temp_directory_path() / "vexaports-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
    path_ = tmpl;
    setenv("QUBO_USB_PORTS_DIR", path_.c_str(), 1);
}

TempPortsDir::~TempPortsDir() {
    unsetenv("QUBO_USB_PORTS_DIR");
    // The error-code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

Relay::Relay(uint16_t targetPort, int dribbleUs) : target_(targetPort), dribbleUs_(dribbleUs) {
    // The listener is ready before the thread starts, so Port() is valid and clients can connect
    // as soon as the constructor returns.
    listener_ = ListenLoopback(&port_);
    thread_ = std::thread([this] { Run(); });
}

Relay::~Relay() {
    stop_ = true;
    // Joined before the listener is closed, since the thread may still be polling it.
    thread_.join();
    close(listener_);
}

std::string Relay::Captured() const {
    std::lock_guard lock(mu_);
    return captured_;
}

// Serves one connection at a time; a further client waits in the listen queue until the current
// pair is closed.
void Relay::Run() {
    while (!stop_) {
        int client = AcceptUnlessStopped(listener_, stop_);
        if (client < 0) return;
        int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(target_);
        // Without this, TCP could gather the dribbled bytes into larger segments and undo the
        // effect of sending them singly.
        int one = 1;
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            bool open = true;
            while (open && !stop_ && std::chrono::steady_clock::now() < end) {
                pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
                if (poll(p, 2, 50) <= 0) continue;
                for (int i = 0; i < 2 && open; ++i) {
                    // Hang-ups and errors go to recv as well, whose result of zero or less then
                    // closes both sides.
                    if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                    unsigned char buf[4096];
                    ssize_t n = recv(p[i].fd, buf, sizeof buf, 0);
                    if (n <= 0) {
                        open = false;
                        break;
                    }
                    {
                        // Recorded before forwarding, so a test that has seen a reply finds it in
                        // Captured().
                        std::lock_guard lock(mu_);
                        captured_.append(reinterpret_cast<char*>(buf), static_cast<std::size_t>(n));
                    }
                    const int to = i == 0 ? server : client;
                    if (i == 1 && dribbleUs_ > 0) {
                        for (ssize_t k = 0; k < n; ++k) {
                            send(to, buf + k, 1, MSG_NOSIGNAL);
                            usleep(static_cast<useconds_t>(dribbleUs_));
                        }
                    } else {
                        send(to, buf, static_cast<std::size_t>(n), MSG_NOSIGNAL);
                    }
                }
            }
        }
        close(server);
        close(client);
    }
}

ManualUsbDevice::ManualUsbDevice(const std::filesystem::path& dir, uint32_t serial, uint16_t vid, uint16_t pid) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) throw std::runtime_error("pty");
    char name[128];
    ptsname_r(master_, name, sizeof name);
    // Kept open for the device's lifetime, so that the master side does not report a hang-up while
    // the library has the terminal closed.
    slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    tcgetattr(slave_, &t);
    // Raw mode turns off echo and line and newline handling, which would alter binary frames.
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
    char entry[32];
    // Serial 0x1234 with the default ids gives "1209-0001-00001234".
    snprintf(entry, sizeof entry, "%04x-%04x-%08x", vid, pid, serial);
    entry_ = dir / entry;
    if (symlink(name, entry_.c_str()) != 0) throw std::runtime_error("symlink");
}

ManualUsbDevice::~ManualUsbDevice() {
    unlink(entry_.c_str());
    close(slave_);
    close(master_);
}

// Returns early once want bytes are in, otherwise whatever came within ms, which may be nothing.
// It does not read past want, so later bytes stay for the next call.
Bytes ManualUsbDevice::ReadRequest(std::size_t want, int ms) {
    Bytes out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (out.size() < want && std::chrono::steady_clock::now() < end) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        unsigned char buf[256];
        ssize_t n = read(master_, buf, std::min(sizeof buf, want - out.size()));
        if (n > 0) out.insert(out.end(), buf, buf + n);
    }
    return out;
}

void ManualUsbDevice::Write(const Bytes& bytes, std::size_t piece, int pauseUs) {
    // Zero means everything in one write. With piece 4, ten bytes go out as 4, 4 and 2, with the
    // pause after each.
    if (piece == 0) piece = bytes.size();
    for (std::size_t off = 0; off < bytes.size(); off += piece) {
        const std::size_t n = std::min(piece, bytes.size() - off);
        if (write(master_, bytes.data() + off, n) != static_cast<ssize_t>(n)) throw std::runtime_error("pty write");
        if (pauseUs > 0) usleep(static_cast<useconds_t>(pauseUs));
    }
}

RawTcpPeer::RawTcpPeer(std::function<void(int fd)> serve) : serve_(std::move(serve)) {
    listener_ = ListenLoopback(&port_);
    thread_ = std::thread([this] {
        while (!stop_) {
            int fd = AcceptUnlessStopped(listener_, stop_);
            if (fd < 0) return;
            // Connections are served one after another, and the descriptor is closed here, so the
            // function must not close it itself.
            serve_(fd);
            close(fd);
        }
    });
}

RawTcpPeer::~RawTcpPeer() {
    stop_ = true;
    // Waits for a serve function that is still running, so whatever it refers to must outlive this
    // object.
    thread_.join();
    close(listener_);
}

}  // namespace vexatest
