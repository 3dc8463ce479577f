#include "platform/TraceSocket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qubo::platform {

std::filesystem::path TraceSocketPath() {
    const char* x = std::getenv("XDG_RUNTIME_DIR");
    if (x && *x == '/') return std::filesystem::path(x) / "Tracewell";
    return std::filesystem::path("/tmp") / ("Tracewell-" + std::to_string(getuid()));
}

bool SendTraceDatagram(const void* data, std::size_t size) {
    const std::string path = TraceSocketPath().string();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);

    // Only our own monitor may read the trace: in /tmp anyone could bind the name.
    struct stat st{};
    if (lstat(addr.sun_path, &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != getuid()) return false;

    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ssize_t n;
    do {
        n = sendto(fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&addr),
                   sizeof addr);
    } while (n < 0 && errno == EINTR);
    close(fd);
    return n >= 0 && static_cast<std::size_t>(n) == size;
}

}  // namespace qubo::platform
