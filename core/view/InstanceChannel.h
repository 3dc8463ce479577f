#pragma once
// The running instance's channel: a second start asks the first one, over a
// Unix socket in a folder that only this user can enter, to restore and raise
// its window. The first one answers only its own user.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace instance {

// The owner-only folder of the lock file and the socket, inside the runtime
// folder, created with mode 0700. Empty when it cannot be had or when what is
// there is not a directory of this user closed to everyone else.
std::optional<std::filesystem::path> PrepareFolder(const std::filesystem::path& runtimeFolder, std::string* err = nullptr);

// The socket's path inside that folder.
std::filesystem::path SocketPath(const std::filesystem::path& folder);

// Serves raise requests on its own thread; the callback runs on that thread.
class Server {
public:
    explicit Server(std::function<void()> onRaise);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool Start(const std::filesystem::path& folder, std::string* err = nullptr);
    // Joins the thread and removes the socket; no callback runs after it.
    void Stop();

private:
    void Run();

    std::function<void()> m_onRaise;
    std::filesystem::path m_path;
    int m_listenFd = -1;
    int m_stopPipe[2] = {-1, -1};
    std::thread m_thread;
};

// Asks the instance that serves the folder to raise its window: true when it
// answered. Retries until the time is up, since the first instance may still
// be starting.
bool AskToRaise(const std::filesystem::path& folder, std::chrono::milliseconds patience);

}  // namespace instance
