#pragma once
// Test peers for the link library: a small device that answers from the
// request, a temporary ports folder, a loopback relay that records (and can
// slow down) a TCP stream, and a hand-driven pseudo-terminal device.

#include "devsim/FrameHandler.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vexatest {

using Bytes = std::vector<unsigned char>;

// "Q7", L, body, checksum: a frame whose body is the given bytes.
Bytes MakeFrame(const std::string& body);
Bytes ToBytes(const std::string& s);

// Answers each request "<NAME>:" with "<NAME>:STATUS=\x03\x00" "0-0" unless a
// scripted response is queued.
class AnswerDevice : public devsim::FrameHandler {
public:
    devsim::Response Handle(const Bytes& request, devsim::Transport via) override;
    void Next(devsim::Response r);
    static Bytes ReplyTo(const Bytes& request);
    std::vector<Bytes> Requests() const;

private:
    mutable std::mutex mu_;
    std::vector<devsim::Response> script_;
    std::vector<Bytes> requests_;
};

// A fresh folder named in QUBO_USB_PORTS_DIR for the test's lifetime.
class TempPortsDir {
public:
    TempPortsDir();
    ~TempPortsDir();
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Loopback relay between the library and a device port; records both directions.
// With dribbleUs > 0 it hands the device's bytes to the client one at a time.
class Relay {
public:
    Relay(uint16_t targetPort, int dribbleUs = 0);
    ~Relay();
    uint16_t Port() const { return port_; }
    std::string Captured() const;

private:
    void Run();
    uint16_t target_;
    int dribbleUs_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mu_;
    std::string captured_;
    std::thread thread_;
};

// A pseudo-terminal device driven by the test itself: it writes exactly the
// bytes the test gives, in the pieces the test chooses.
class ManualUsbDevice {
public:
    ManualUsbDevice(const std::filesystem::path& dir, uint32_t serial, uint16_t vid = 0x1209,
                    uint16_t pid = 0x0001);
    ~ManualUsbDevice();
    // Reads what the host sent within ms.
    Bytes ReadRequest(std::size_t want, int ms);
    void Write(const Bytes& bytes, std::size_t piece = 0, int pauseUs = 0);

private:
    int master_ = -1;
    int slave_ = -1;
    std::filesystem::path entry_;
};

// A TCP listener on loopback whose every connection is served by a test function.
class RawTcpPeer {
public:
    explicit RawTcpPeer(std::function<void(int fd)> serve);
    ~RawTcpPeer();
    uint16_t Port() const { return port_; }

private:
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::function<void(int)> serve_;
    std::thread thread_;
};

}  // namespace vexatest
