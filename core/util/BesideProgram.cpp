/*
 * Checks for an executable file and starts the update tool from the program folder without waiting
 * for it to end.
 */
#include "core/util/BesideProgram.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "platform/Paths.h"

extern char** environ;

bool IsExecutableFile(const std::filesystem::path& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

bool StartUpdateTool() {
    const std::filesystem::path tool = qubo::platform::ProgramFile("NvUpdateTool");
    if (!IsExecutableFile(tool)) return false;
    // A named copy, because argv needs writable characters that live until the spawn returns.
    std::string path = tool.string();
    char arg1[] = "1";
    char* argv[] = {path.data(), arg1, nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    // Not waited for; only reaped.
    std::thread([pid] {
        // Collecting the exit status keeps the ended child from staying a zombie; a wait
        // interrupted by a signal is repeated.
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}
