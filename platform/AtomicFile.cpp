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

bool WriteAll(int fd, std::string_view data) {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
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
    if (!WriteAll(fd, data)) return cleanup("cannot write " + tmp);
    if (fsync(fd) != 0) return cleanup("cannot flush " + tmp);
    if (close(fd) != 0) {
        int saved = errno;
        unlink(tmp.c_str());
        errno = saved;
        return Fail(error, "cannot close " + tmp);
    }
    return true;
}

// The file a name stands for: a symbolic link (a chain of them) is followed
// to the name it points at, which need not exist yet. The link itself stays.
bool FollowLinks(const std::filesystem::path& path, std::filesystem::path& target, std::string* error) {
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(target, ec)) return true;  // a file, or nothing yet
        const std::filesystem::path next = std::filesystem::read_symlink(target, ec);
        if (ec) {
            errno = ec.value();
            return Fail(error, "cannot read the link " + target.string());
        }
        target = target.parent_path() / next;  // an absolute target replaces the folder
    }
    errno = ELOOP;
    return Fail(error, "too many links at " + path.string());
}

}  // namespace

bool WriteFileAtomic(const std::filesystem::path& path, std::string_view data, mode_t mode,
                     std::string* error) {
    // A renamed temporary file would replace a link with a file, and what the
    // link points at would no longer be updated.
    std::filesystem::path target;
    if (!FollowLinks(path, target, error)) return false;
    std::string tmp;
    if (!WriteTemporary(target, data, mode, tmp, error)) return false;
    if (rename(tmp.c_str(), target.c_str()) != 0) {
        int saved = errno;
        unlink(tmp.c_str());
        errno = saved;
        return Fail(error, "cannot replace " + target.string());
    }
    return true;
}

bool RemoveFile(const std::filesystem::path& path) {
    std::filesystem::path target;
    if (!FollowLinks(path, target, nullptr)) return false;
    return unlink(target.c_str()) == 0 || errno == ENOENT;
}

bool WriteNewFile(const std::filesystem::path& path, std::string_view data, mode_t mode, std::string* error) {
    std::string tmp;
    if (!WriteTemporary(path, data, mode, tmp, error)) return false;
    // A link, unlike a rename, never replaces a file that has the name.
    const bool linked = link(tmp.c_str(), path.c_str()) == 0;
    int saved = errno;
    unlink(tmp.c_str());
    errno = saved;
    if (linked) return true;
    if (saved == EEXIST) return Fail(error, "cannot create " + path.string());
    // File systems without hard links (FAT, exFAT): an exclusive create takes
    // the name, then the data is written into it; a failure removes it again.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return Fail(error, "cannot create " + path.string());
    bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, data) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok) return true;
    saved = errno;
    unlink(path.c_str());
    errno = saved;
    return Fail(error, "cannot write " + path.string());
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
