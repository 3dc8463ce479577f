#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qubo::platform {
namespace {

bool Fail(std::string* error, const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
}

// The data in a flushed temporary file beside path; its name in tmp.
bool WriteTemporary(const std::filesystem::path& path, std::string_view data, mode_t mode, std::string& tmp,
                    std::string* error) {
    if (!path.has_filename()) {
        errno = ENOENT;
        return Fail(error, "no file name");
    }
    std::filesystem::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    tmp = (dir / ("." + path.filename().string() + ".XXXXXX")).string();
    int fd = mkstemp(tmp.data());
    if (fd < 0) return Fail(error, "cannot create a temporary file in " + dir.string());
    auto cleanup = [&](const std::string& what) {
        int saved = errno;
        close(fd);
        unlink(tmp.c_str());
        errno = saved;
        return Fail(error, what);
    };
    if (fchmod(fd, mode) != 0) return cleanup("cannot set the file mode");
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return cleanup("cannot write " + tmp);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (fsync(fd) != 0) return cleanup("cannot flush " + tmp);
    if (close(fd) != 0) {
        int saved = errno;
        unlink(tmp.c_str());
        errno = saved;
        return Fail(error, "cannot close " + tmp);
    }
    return true;
}

}  // namespace

bool WriteFileAtomic(const std::filesystem::path& path, std::string_view data, mode_t mode,
                     std::string* error) {
    std::string tmp;
    if (!WriteTemporary(path, data, mode, tmp, error)) return false;
    if (rename(tmp.c_str(), path.c_str()) != 0) {
        int saved = errno;
        unlink(tmp.c_str());
        errno = saved;
        return Fail(error, "cannot replace " + path.string());
    }
    return true;
}

bool WriteNewFile(const std::filesystem::path& path, std::string_view data, mode_t mode, std::string* error) {
    std::string tmp;
    if (!WriteTemporary(path, data, mode, tmp, error)) return false;
    // A link, unlike a rename, never replaces a file that has the name.
    const bool linked = link(tmp.c_str(), path.c_str()) == 0;
    const int saved = errno;
    unlink(tmp.c_str());
    errno = saved;
    return linked || Fail(error, "cannot create " + path.string());
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& out, bool* missing) {
    if (missing) *missing = false;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (missing) *missing = (errno == ENOENT);
        return false;
    }
    std::string data;
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            close(fd);
            return false;
        }
        if (n == 0) break;
        data.append(buf, static_cast<std::size_t>(n));
    }
    close(fd);
    out = std::move(data);
    return true;
}

}  // namespace qubo::platform
