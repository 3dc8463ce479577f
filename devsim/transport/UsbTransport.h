#pragma once
// The simulated device's USB side: a pseudo-terminal that stands for the
// device's serial line, announced to the link library by a symbolic link
// "<vid>-<pid>-<serial>" in the ports folder.

#include "devsim/FrameHandler.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace devsim {

class UsbTransport {
public:
    UsbTransport(FrameHandler& handler, std::filesystem::path portsDir, uint16_t vid, uint16_t pid,
                 uint32_t serial);
    ~UsbTransport();
    UsbTransport(const UsbTransport&) = delete;
    UsbTransport& operator=(const UsbTransport&) = delete;

    // Opens the pseudo-terminal, creates the entry and starts serving.
    bool Start(std::string* err);
    // Stops serving and removes the entry. Safe to call twice.
    void Stop();
    // Unplugs the device for ms milliseconds: the entry goes, the line hangs
    // up, then a fresh line and entry come back. Returns at once.
    void GoAway(int ms);

    // The entry in the ports folder (present while the device is plugged in).
    std::filesystem::path EntryPath() const;
    // The slave side of the current pseudo-terminal ("" while unplugged).
    std::string PtsPath() const;
    bool Plugged() const { return plugged_.load(); }

private:
    bool OpenLine(std::string* err);
    void CloseLine();
    void Serve();
    bool WriteAll(const std::vector<unsigned char>& bytes);
    void WaitDrained(int maxMs);
    bool SleepUnlessStopped(int ms);

    FrameHandler& handler_;
    std::filesystem::path portsDir_;
    std::string entryName_;
    int master_ = -1;
    int slave_ = -1;  // held open so the line does not hang up between clients
    std::string ptsPath_;
    mutable std::mutex mu_;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::atomic<int> goAwayMs_{0};
    std::atomic<bool> plugged_{false};
    std::thread thread_;
};

}  // namespace devsim
