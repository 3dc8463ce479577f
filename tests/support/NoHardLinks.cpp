#include "tests/support/NoHardLinks.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {
std::atomic<bool> g_refuseHardLinks{false};
}  // namespace testsupport

// The executable's own definition wins over the C library's.
extern "C" int link(const char* from, const char* to) noexcept {
    if (testsupport::g_refuseHardLinks) {
        errno = EPERM;
        return -1;
    }
    return static_cast<int>(syscall(SYS_linkat, AT_FDCWD, from, AT_FDCWD, to, 0));
}
