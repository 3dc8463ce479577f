/*
 * Looks up each folder from its first source and falls back when that gives no absolute path.
 * HomeFolder underlies both ConfigFolder and DocumentsFolder, and ConfigFolder also locates the
 * user-dirs file that names the documents folder. Nothing is cached, so a call sees the
 * environment as it stands then.
 */
#include "platform/Paths.h"

#include "platform/AtomicFile.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

namespace qubo::platform {
namespace fs = std::filesystem;

namespace {

// The user's entry in the password database, as a login would set HOME from it.
std::optional<fs::path> PasswordHome() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it knows no limit; cast to an unsigned size that would ask for a huge
    // buffer, so 16384 is used.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives return value 0 and a null result, so both are checked.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return std::nullopt;
    if (!found->pw_dir || found->pw_dir[0] != '/') return std::nullopt;
    // pw_dir points into the local buffer; the path copies it before the buffer goes.
    return fs::path(found->pw_dir);
}

}  // namespace

std::optional<fs::path> HomeFolder() {
    const char* h = std::getenv("HOME");
    if (h && *h == '/') return fs::path(h);
    return PasswordHome();
}

namespace {

// Reads XDG_DOCUMENTS_DIR="$HOME/..." from user-dirs.dirs.
std::optional<fs::path> UserDirsDocuments() {
    std::string data;
    const std::optional<fs::path> config = ConfigFolder();
    if (!config || !ReadWholeFile(*config / "user-dirs.dirs", data)) return std::nullopt;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    std::size_t pos = 0;
    while (pos < data.size()) {
        std::size_t end = data.find('\n', pos);
        if (end == std::string::npos) end = data.size();
        std::string line = data.substr(pos, end - pos);
        // For a last line without a newline this lands past the end and stops the loop.
        pos = end + 1;
        // Matches at the start of the line only, so a commented-out entry is passed over.
        if (line.rfind(key, 0) != 0) continue;
        std::string v = line.substr(key.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        if (v.rfind("$HOME", 0) == 0) {
            auto h = HomeFolder();
            if (!h) return std::nullopt;
            // Drops the five characters of $HOME: with home /home/u, "$HOME/Docs" becomes
            // "/home/u/Docs".
            v = h->string() + v.substr(5);
        }
        // The first matching line decides; a relative value ends the search and DocumentsFolder
        // takes its fallback.
        if (v.empty() || v.front() != '/') return std::nullopt;
        return fs::path(v);
    }
    return std::nullopt;
}

}  // namespace

fs::path ProgramFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.is_absolute()) return {};
    return exe.parent_path();
}

fs::path ProgramFile(const fs::path& name) {
    const fs::path folder = ProgramFolder();
    return folder.empty() ? fs::path() : folder / name;
}

std::optional<fs::path> DocumentsFolder() {
    std::optional<fs::path> docs = UserDirsDocuments();
    if (!docs) {
        auto h = HomeFolder();
        if (!h) return std::nullopt;
        docs = *h / "Documents";
    }
    std::error_code ec;
    fs::create_directories(*docs, ec);
    // This check decides, not the error of the creation, so a failed creation ends here as none.
    if (!fs::is_directory(*docs, ec)) return std::nullopt;
    return docs;
}

std::optional<fs::path> ConfigFolder() {
    const char* x = std::getenv("XDG_CONFIG_HOME");
    if (x && *x == '/') return fs::path(x);
    auto h = HomeFolder();
    if (!h) return std::nullopt;
    return *h / ".config";
}

fs::path RuntimeFolder() {
    const char* x = std::getenv("XDG_RUNTIME_DIR");
    // Creating an entry in a folder takes both write and search permission.
    if (x && *x == '/' && access(x, W_OK | X_OK) == 0) return fs::path(x);
    return fs::path("/tmp");
}

}  // namespace qubo::platform
