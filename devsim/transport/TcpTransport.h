#pragma once
// The simulated device's LAN side: a TCP listener that runs the link login
// (challenge "QLNK", answer "QAUT" with HMAC-SHA256 keyed by the password,
// verdict "QOK\0" or "QNG\0") and then serves request frames.

#include "devsim/FrameHandler.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace devsim {

struct TcpOptions {
    std::string bindAddress = "127.0.0.1";
    uint16_t port = 0;      // 0: any free port, see Port()
    std::string password;   // CP932 bytes
};

class TcpTransport {
public:
    TcpTransport(FrameHandler& handler, TcpOptions options);
    ~TcpTransport();
    TcpTransport(const TcpTransport&) = delete;
    TcpTransport& operator=(const TcpTransport&) = delete;

    bool Start(std::string* err);
    // Closes the listener and every connection. Safe to call twice.
    void Stop();
    uint16_t Port() const { return port_.load(); }

    // Takes each connection and closes it at once.
    void SetRefusing(bool on) { refusing_ = on; }
    // Answers every login with "QNG\0", whatever the password.
    void SetRejectLogin(bool on) { rejectLogin_ = on; }
    // The password the next logins are checked against (CP932 bytes).
    void SetPassword(std::string password);
    // The device is gone for ms milliseconds: open connections are closed and
    // new ones refused (the port is not listening). Returns at once.
    void GoAway(int ms);

    // Number of connections whose login succeeded (for tests).
    int LoginCount() const { return logins_.load(); }

private:
    struct Conn;
    bool OpenListener(std::string* err);
    void CloseListener();
    void AcceptLoop();
    void ServeConn(std::shared_ptr<Conn> conn);
    bool Login(Conn& conn);
    bool SleepUnlessStopped(int ms);
    void DropConnections();
    void ReapFinished();

    FrameHandler& handler_;
    TcpOptions options_;
    mutable std::mutex mu_;  // password, connection list
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::atomic<uint16_t> port_{0};
    std::atomic<bool> stop_{false};
    std::atomic<bool> refusing_{false};
    std::atomic<bool> rejectLogin_{false};
    std::atomic<int> goAwayMs_{0};
    std::atomic<int> logins_{0};
    std::list<std::shared_ptr<Conn>> conns_;
    std::thread thread_;
};

}  // namespace devsim
