#include "platform/TraceSocket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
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
constexpr std::int64_t kRecordWaitUs = 100'000;
// After a record timed out the monitor has stopped reading: nothing waits for
// it again for a while, so the program never stalls for long.
constexpr std::int64_t kNoWaitUs = 2'000'000;
// A monitor that reads steadily but slowly never lets a record time out, yet
// would set the pace of every exchange: all sends together wait at most this
// long in any one second; beyond it a full queue drops the record at once.
constexpr std::int64_t kWaitPerSecondUs = 100'000;
// Below this a wait is not worth starting (and SO_SNDTIMEO 0 would mean no limit).
constexpr std::int64_t kShortestWaitUs = 1'000;

// The socket that last timed out (by inode and creation time, so a restarted
// monitor is waited for at once) and until when it gets no wait.
std::atomic<std::uint64_t> g_stalledSocket{0};
std::atomic<std::int64_t> g_noWaitUntilUs{0};

// The waiting of the current second, shared by every thread that traces,
// for the socket it was counted for (a restarted monitor starts afresh).
std::mutex g_waitMutex;
std::uint64_t g_waitSocket = 0;
std::int64_t g_waitSecondStartUs = 0;
std::int64_t g_waitedUs = 0;

std::int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Takes up to one record's wait from what is left of this second; 0 when
// nothing worth waiting is left.
std::int64_t TakeWait(std::uint64_t socketId, std::int64_t now) {
    std::lock_guard lock(g_waitMutex);
    if (socketId != g_waitSocket || now - g_waitSecondStartUs >= 1'000'000) {
        g_waitSocket = socketId;
        g_waitSecondStartUs = now;
        g_waitedUs = 0;
    }
    const std::int64_t wait = std::min(kRecordWaitUs, kWaitPerSecondUs - g_waitedUs);
    if (wait < kShortestWaitUs) return 0;
    g_waitedUs += wait;
    return wait;
}

// Gives back the part of a taken wait that was not spent.
void ReturnWait(std::int64_t unused) {
    std::lock_guard lock(g_waitMutex);
    g_waitedUs -= std::min(unused, g_waitedUs);
}

ssize_t SendOnce(int fd, const void* data, std::size_t size, int flags, const sockaddr_un& addr) {
    ssize_t n;
    do {
        n = sendto(fd, data, size, flags | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    } while (n < 0 && errno == EINTR);
    return n;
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
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // Only a full queue is waited for, and only while this second allows it.
    ssize_t n = SendOnce(fd, data, size, MSG_DONTWAIT, addr);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
        (g_stalledSocket.load() != socketId || NowUs() >= g_noWaitUntilUs.load())) {
        const std::int64_t start = NowUs();
        const std::int64_t wait = TakeWait(socketId, start);
        const timeval limit{0, static_cast<suseconds_t>(wait)};
        if (wait > 0 && setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) == 0) {
            n = SendOnce(fd, data, size, 0, addr);
            const int err = errno;
            const std::int64_t end = NowUs();
            ReturnWait(wait - (end - start));
            if (n < 0 && (err == EAGAIN || err == EWOULDBLOCK) && wait == kRecordWaitUs) {
                g_noWaitUntilUs.store(end + kNoWaitUs);
                g_stalledSocket.store(socketId);
            }
        }
    }
    close(fd);
    return n >= 0 && static_cast<std::size_t>(n) == size;
}

}  // namespace qubo::platform
