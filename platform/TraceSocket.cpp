#include "platform/TraceSocket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qubo::platform {

std::filesystem::path TraceSocketPath() {
    const char* x = std::getenv("XDG_RUNTIME_DIR");
    if (x && *x == '/') return std::filesystem::path(x) / "Tracewell";
    return std::filesystem::path("/tmp") / ("Tracewell-" + std::to_string(getuid()));
}

namespace {

// A monitor that reads promptly takes a record in microseconds; its queue
// holds only a few, so a frame dump must wait for it now and then.
constexpr long kRecordWaitMs = 100;
// After a record timed out the monitor has stopped reading: nothing waits for
// it again for a while, so the program never stalls for long.
constexpr std::int64_t kNoWaitMs = 2000;

// The socket that last timed out (by inode and creation time, so a restarted
// monitor is waited for at once) and until when it gets no wait.
std::atomic<std::uint64_t> g_stalledSocket{0};
std::atomic<std::int64_t> g_noWaitUntilMs{0};

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

bool SendTraceDatagram(const void* data, std::size_t size) {
    const std::string path = TraceSocketPath().string();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);

    // Only our own monitor may read the trace: in /tmp anyone could bind the name.
    struct stat st{};
    if (lstat(addr.sun_path, &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != getuid()) return false;

    const std::uint64_t socketId = static_cast<std::uint64_t>(st.st_ino) * 1000003u ^
                                   static_cast<std::uint64_t>(st.st_ctim.tv_sec) * 1000000000u ^
                                   static_cast<std::uint64_t>(st.st_ctim.tv_nsec);
    const bool wait = g_stalledSocket.load() != socketId || NowMs() >= g_noWaitUntilMs.load();

    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const timeval limit{0, kRecordWaitMs * 1000};
    if (wait && setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0) {
        close(fd);
        return false;
    }
    ssize_t n;
    do {
        n = sendto(fd, data, size, (wait ? 0 : MSG_DONTWAIT) | MSG_NOSIGNAL,
                   reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    } while (n < 0 && errno == EINTR);
    const int err = errno;
    close(fd);
    if (n < 0 && wait && (err == EAGAIN || err == EWOULDBLOCK)) {
        g_noWaitUntilMs.store(NowMs() + kNoWaitMs);
        g_stalledSocket.store(socketId);
    }
    return n >= 0 && static_cast<std::size_t>(n) == size;
}

}  // namespace qubo::platform
