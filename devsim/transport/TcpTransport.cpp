/*
 * An accept thread owns the listener and starts one thread per connection, which runs the login,
 * then passes each frame from its own FrameReader to the handler and writes the response back. A
 * go-away is a number left in goAwayMs_, which the accept thread picks up: it closes the listener,
 * ends the connections, waits, and listens again on the same port. The mutex guards the password
 * and the connection list, and the other signals between threads are atomics. The wake pipe has to
 * be open before the accept thread starts and stay open until the connection threads are joined,
 * since they poke it too.
 */
#include "devsim/transport/TcpTransport.h"

#include "devsim/transport/FrameReader.h"
#include "devsim/transport/Wake.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace devsim {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLoginWaitMs = 10000;   // the host has this long to answer the challenge
constexpr auto kStaleFrame = std::chrono::milliseconds(2000);
constexpr int kWriteLimitMs = 5000;
constexpr std::size_t kChallenge = 16;
constexpr std::size_t kMac = 32;

}  // namespace

struct TcpTransport::Conn {
    int fd = -1;
    std::atomic<bool> closing{false};
    // Set by the connection's own thread as its last step, so ReapFinished can join it with hardly
    // any wait.
    std::atomic<bool> done{false};
    std::thread thread;
    // The descriptor is closed only with the last reference. Until then its number cannot be
    // reused, so the shutdown in DropConnections cannot hit some other socket.
    ~Conn() {
        if (fd >= 0) close(fd);
    }

    // Reads exactly len bytes within ms; false on time-out, end or error.
    bool ReadExact(unsigned char* out, std::size_t len, int ms, const std::atomic<bool>& stop) {
        std::size_t got = 0;
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (got < len) {
            if (stop || closing) return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0) return false;
            pollfd p{fd, POLLIN, 0};
            // Waits in slices of at most 100 ms so that stop and closing are noticed soon. An
            // empty slice just goes round again until the deadline.
            if (poll(&p, 1, static_cast<int>(left < 100 ? left : 100)) <= 0) continue;
            ssize_t n = recv(fd, out + got, len - got, 0);
            if (n == 0) return false;
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                return false;
            }
            got += static_cast<std::size_t>(n);
        }
        return true;
    }

    bool WriteAll(const unsigned char* data, std::size_t len) {
        std::size_t done = 0;
        const auto end = Clock::now() + std::chrono::milliseconds(kWriteLimitMs);
        while (done < len) {
            // MSG_NOSIGNAL turns a vanished host into an error return instead of a SIGPIPE that
            // would end the process. MSG_DONTWAIT keeps a full send buffer from blocking past the
            // time limit.
            ssize_t n = send(fd, data + done, len - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
            // Reached only when a send took nothing, so the limit does not cut off a write that
            // still makes progress. stop_ is not looked at here: Stop gets through by way of
            // closing, which DropConnections sets.
            if (closing || Clock::now() >= end) return false;
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, 100);
        }
        return true;
    }
};

TcpTransport::TcpTransport(FrameHandler& handler, TcpOptions options)
    : handler_(handler), options_(std::move(options)) {}

TcpTransport::~TcpTransport() { Stop(); }

void TcpTransport::SetPassword(std::string password) {
    std::lock_guard lock(mu_);
    options_.password = std::move(password);
}

bool TcpTransport::Start(std::string* err) {
    if (thread_.joinable()) return true;
    stop_ = false;
    if (!detail::OpenWake(wake_)) {
        if (err) *err = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    // The listener opens on the caller's thread, so a bind error reaches the caller and Port() is
    // valid once Start returns true.
    if (!OpenListener(err)) {
        detail::CloseWake(wake_);
        return false;
    }
    thread_ = std::thread([this] { AcceptLoop(); });
    return true;
}

void TcpTransport::Stop() {
    if (!thread_.joinable()) return;
    stop_ = true;
    detail::Poke(wake_);
    // The accept thread goes first: after the join nobody else adds to conns_ or touches
    // listener_.
    thread_.join();
    CloseListener();
    DropConnections();
    detail::CloseWake(wake_);
}

void TcpTransport::GoAway(int ms) {
    // Zero means that no go-away is waiting, so only positive times may be stored.
    if (ms <= 0) return;
    goAwayMs_ = ms;
    detail::Poke(wake_);
}

bool TcpTransport::OpenListener(std::string* err) {
    auto fail = [&](const std::string& what) {
        if (err) *err = what;
        CloseListener();
        return false;
    };
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* res = nullptr;
    // After a go-away the device comes back on the port it had.
    const std::string service = std::to_string(port_ != 0 ? port_.load() : options_.port);
    if (int rc = getaddrinfo(options_.bindAddress.c_str(), service.c_str(), &hints, &res); rc != 0)
        return fail(std::string("bind address: ") + gai_strerror(rc));
    // Non-blocking, because a client may give up between poll and accept4, and a blocking accept
    // would then hang the accept thread.
    int fd = socket(res->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        freeaddrinfo(res);
        return fail(std::string("socket: ") + std::strerror(errno));
    }
    listener_ = fd;
    int one = 1;
    // Without this, connections lingering from before a go-away could keep the same port from
    // being bound again.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const bool bound = bind(fd, res->ai_addr, res->ai_addrlen) == 0;
    freeaddrinfo(res);
    if (!bound) return fail(std::string("bind: ") + std::strerror(errno));
    if (listen(fd, 16) != 0) return fail(std::string("listen: ") + std::strerror(errno));
    // With port 0 the system picks the port. Reading it back gives Port() its answer and lets a
    // reopened listener ask for the same number.
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len);
    port_ = ntohs(ss.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port
                                           : reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
    return true;
}

void TcpTransport::CloseListener() {
    if (listener_ >= 0) close(listener_);
    listener_ = -1;
}

bool TcpTransport::SleepUnlessStopped(int ms) {
    return detail::Pause(wake_, ms, [this] { return stop_.load(); });
}

void TcpTransport::DropConnections() {
    std::list<std::shared_ptr<Conn>> conns;
    {
        std::lock_guard lock(mu_);
        // The list is taken out under the lock but joined without it: a connection thread in Login
        // needs mu_ for the password, and joining it with the lock held would deadlock.
        conns.swap(conns_);
    }
    for (auto& c : conns) {
        c->closing = true;
        // Wakes a thread waiting in poll on this socket, so the join below need not wait out its
        // slice.
        shutdown(c->fd, SHUT_RDWR);
    }
    for (auto& c : conns)
        if (c->thread.joinable()) c->thread.join();
}

void TcpTransport::ReapFinished() {
    std::list<std::shared_ptr<Conn>> finished;
    {
        std::lock_guard lock(mu_);
        for (auto it = conns_.begin(); it != conns_.end();) {
            if ((*it)->done) {
                finished.push_back(*it);
                it = conns_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& c : finished)
        if (c->thread.joinable()) c->thread.join();
}

void TcpTransport::AcceptLoop() {
    while (!stop_) {
        ReapFinished();
        // Takes and clears the request in one step. A request that comes in during the outage
        // stays stored and causes another outage after the reopening.
        if (int away = goAwayMs_.exchange(0); away > 0) {
            CloseListener();
            DropConnections();
            if (!SleepUnlessStopped(away)) break;
            while (!stop_ && !OpenListener(nullptr)) SleepUnlessStopped(100);
            continue;
        }
        pollfd p[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // The time-out also bounds how long a finished connection waits for ReapFinished when
        // nothing else happens.
        int r = poll(p, 2, 200);
        if (r < 0 && errno != EINTR) break;
        if (p[1].revents & POLLIN) detail::Drain(wake_);
        if (!(p[0].revents & POLLIN)) continue;
        // On Linux the new socket does not inherit the listener's non-blocking mode. It blocks,
        // which is why reads poll first and writes pass MSG_DONTWAIT.
        int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        if (refusing_) {
            close(fd);
            continue;
        }
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto conn = std::make_shared<Conn>();
        conn->fd = fd;
        std::lock_guard lock(mu_);
        conns_.push_back(conn);
        // The thread holds its own reference, so the Conn outlives its place in the list while it
        // is being served.
        conn->thread = std::thread([this, conn] { ServeConn(conn); });
    }
}

bool TcpTransport::Login(Conn& conn) {
    unsigned char hello[4 + kChallenge] = {'Q', 'L', 'N', 'K'};
    // A fresh challenge for each connection, so an answer computed for one does not fit the next.
    if (RAND_bytes(hello + 4, kChallenge) != 1) return false;
    if (!conn.WriteAll(hello, sizeof hello)) return false;

    unsigned char answer[4 + kMac];
    if (!conn.ReadExact(answer, sizeof answer, kLoginWaitMs, stop_)) return false;

    std::string password;
    {
        std::lock_guard lock(mu_);
        // Works on a copy so that mu_ is not held during the HMAC. A SetPassword after this point
        // counts from the next login on.
        password = options_.password;
    }
    unsigned char expected[EVP_MAX_MD_SIZE];
    unsigned int macLen = 0;
    static const unsigned char kNoKey = 0;
    const unsigned char* key =
        password.empty() ? &kNoKey : reinterpret_cast<const unsigned char*>(password.data());
    const bool computed = HMAC(EVP_sha256(), key, static_cast<int>(password.size()), hello + 4,
                               kChallenge, expected, &macLen) != nullptr &&
                          macLen == kMac;
    OPENSSL_cleanse(password.data(), password.size());
    // A forced rejection comes last, after the full exchange, so the host sees the same verdict as
    // for a wrong password. CRYPTO_memcmp takes the same time wherever the bytes differ.
    const bool ok = computed && std::memcmp(answer, "QAUT", 4) == 0 &&
                    CRYPTO_memcmp(answer + 4, expected, kMac) == 0 && !rejectLogin_;
    const unsigned char verdict[4] = {'Q', static_cast<unsigned char>(ok ? 'O' : 'N'),
                                      static_cast<unsigned char>(ok ? 'K' : 'G'), 0};
    if (ok) ++logins_;  // counted before the host can see the verdict
    // The verdict is written in both cases. A false result makes ServeConn skip the frames and
    // close the connection.
    return conn.WriteAll(verdict, sizeof verdict) && ok;
}

void TcpTransport::ServeConn(std::shared_ptr<Conn> conn) {
    if (Login(*conn)) {
        FrameReader reader;
        std::vector<unsigned char> frame;
        unsigned char buf[4096];
        auto lastByte = Clock::now();
        bool open = true;
        while (open && !stop_ && !conn->closing) {
            pollfd p{conn->fd, POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                ssize_t n = recv(conn->fd, buf, sizeof buf, 0);
                if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) break;
                if (n > 0) {
                    reader.Feed(buf, static_cast<std::size_t>(n));
                    lastByte = Clock::now();
                }
            }
            // Gives up on a partial frame after 2 s without a new byte, so that its remains are
            // not taken for the start of the next request.
            if (reader.Pending() > 0 && Clock::now() - lastByte > kStaleFrame) reader.Reset();
            // One recv may bring several frames. They are answered one after another, in the order
            // they came.
            while (open && reader.Next(&frame)) {
                Response resp = handler_.Handle(frame, Transport::Lan);
                // The accept loop's pipe stays its own: a connection only pauses.
                static const int kNoWake[2] = {-1, -1};
                if (resp.delayMs > 0 &&
                    !detail::Pause(kNoWake, resp.delayMs, [&] { return stop_ || conn->closing; })) {
                    open = false;
                    break;
                }
                if (!resp.silent && !resp.bytes.empty() && !conn->WriteAll(resp.bytes.data(), resp.bytes.size()))
                    open = false;
                if (resp.goAwayMs > 0) {
                    // The reply goes out before the end of the stream; then the device is gone.
                    shutdown(conn->fd, SHUT_WR);
                    // Stored before the poke, so the accept thread finds the value when it wakes.
                    // Its DropConnections then joins this thread, which therefore must not wait
                    // for the outage itself.
                    goAwayMs_ = resp.goAwayMs;
                    detail::Poke(wake_);
                    open = false;
                }
            }
        }
    }
    // The host sees the end of the stream now, while the descriptor closes only when the Conn is
    // reaped or dropped.
    shutdown(conn->fd, SHUT_RDWR);
    conn->done = true;
}

}  // namespace devsim
