/*
 * Passes one fixed request and one fixed answer over a Unix stream socket, with a polling thread
 * on the serving side and a connect-and-retry loop on the asking side. PrepareFolder yields the
 * folder, SocketPath names the socket in it, and both sides turn that name into an address through
 * FillAddress. Start sets up the socket and the stop pipe before it launches Run; Stop wakes Run
 * through the pipe, joins it, and only then closes the descriptors that Run polls.
 */
#include "core/view/InstanceChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace instance {

namespace {

constexpr char kRequest[] = "raise\n";
constexpr char kAnswer[] = "ok\n";
constexpr int kIoMs = 1000;

bool FillAddress(const std::filesystem::path& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    const std::string s = path.string();
    // The ending zero must fit as well, so a path exactly as long as sun_path is refused: with the
    // 108 bytes of Linux, 107 are the most.
    if (s.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
    return true;
}

bool WaitFd(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    int r;
    do r = ::poll(&p, 1, ms);
    while (r < 0 && errno == EINTR);
    // A timeout (r is 0) and a hang-up without the wanted event both count as not ready.
    return r > 0 && (p.revents & events);
}

// Reads until a line end, the buffer is full or the time is up.
std::string ReadLine(int fd, int ms) {
    std::string out;
    char buf[16];
    while (out.size() < sizeof buf && out.find('\n') == std::string::npos) {
        if (!WaitFd(fd, POLLIN, ms)) break;
        // Asking only for the room left keeps the total within 16 bytes: after 6 bytes, at most 10
        // more. The line end stays in the result, so callers compare it whole.
        const ssize_t n = ::read(fd, buf, sizeof buf - out.size());
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

bool WriteAll(int fd, const char* data, size_t len) {
    while (len > 0) {
        // Without MSG_NOSIGNAL, a peer that has hung up would raise SIGPIPE, which ends the
        // process by default; this way it is a plain failure.
        const ssize_t n = ::send(fd, data, len, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::optional<std::filesystem::path> PrepareFolder(const std::filesystem::path& runtimeFolder, std::string* err) {
    const std::filesystem::path folder = runtimeFolder / ("Qubo_ZodozozUvo-" + std::to_string(::geteuid()));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        if (err) *err = "mkdir: " + std::string(std::strerror(errno));
        return std::nullopt;
    }
    struct stat st {};
    // lstat does not follow a symbolic link, so a link to a directory is refused too.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (err) *err = "not a directory";
        return std::nullopt;
    }
    // The mask 077 picks the group and other bits: 0700 passes, 0750 leaves 050 and fails.
    if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        if (err) *err = "not owner-only";
        return std::nullopt;
    }
    return folder;
}

std::filesystem::path SocketPath(const std::filesystem::path& folder) { return folder / "instance.sock"; }

Server::Server(std::function<void()> onRaise) : m_onRaise(std::move(onRaise)) {}

Server::~Server() { Stop(); }

bool Server::Start(const std::filesystem::path& folder, std::string* err) {
    // Ends an earlier run first, since assigning to a thread that is still joinable would
    // terminate the program.
    Stop();
    m_path = SocketPath(folder);
    sockaddr_un addr;
    if (!FillAddress(m_path, addr)) {
        if (err) *err = "path too long";
        return false;
    }
    // We hold the instance lock, so whatever socket is there is a stale one.
    ::unlink(m_path.c_str());
    m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0 || ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::chmod(m_path.c_str(), 0600) != 0 || ::listen(m_listenFd, 4) != 0 ||
        ::pipe2(m_stopPipe, O_CLOEXEC) != 0) {
        // errno is read before Stop, whose own calls may change it.
        if (err) *err = std::strerror(errno);
        Stop();
        return false;
    }
    m_thread = std::thread([this] { Run(); });
    return true;
}

void Server::Stop() {
    if (m_thread.joinable()) {
        const char c = 0;
        [[maybe_unused]] ssize_t n = ::write(m_stopPipe[1], &c, 1);
        m_thread.join();
    }
    for (int* fd : {&m_listenFd, &m_stopPipe[0], &m_stopPipe[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    if (!m_path.empty()) {
        ::unlink(m_path.c_str());
        m_path.clear();
    }
}

void Server::Run() {
    for (;;) {
        pollfd p[2] = {{m_listenFd, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The stop pipe is looked at first, so a stop wins over a connection that is already
        // waiting.
        if (p[1].revents) return;
        if (!(p[0].revents & POLLIN)) continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ucred cred{};
        socklen_t len = sizeof cred;
        // Only our own user may ask; anyone else is hung up on without a word.
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid() &&
            ReadLine(fd, kIoMs) == kRequest) {
            // The answer follows the callback, so the asker hears "ok" only after the callback has
            // returned.
            if (m_onRaise) m_onRaise();
            WriteAll(fd, kAnswer, sizeof kAnswer - 1);
        }
        ::close(fd);
    }
}

bool AskToRaise(const std::filesystem::path& folder, std::chrono::milliseconds patience) {
    sockaddr_un addr;
    if (!FillAddress(SocketPath(folder), addr)) return false;
    const auto end = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        bool answered = false;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            WriteAll(fd, kRequest, sizeof kRequest - 1))
            answered = ReadLine(fd, kIoMs) == kAnswer;
        ::close(fd);
        if (answered) return true;
        // The deadline is checked after an attempt, so even a patience of 0 asks once.
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace instance
