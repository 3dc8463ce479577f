#pragma once
// Arrival and removal of the family's USB devices, beside the C functions of
// libNvVexaComm.so. The watcher runs its own thread and calls the callback
// there; the application forwards it to its user-interface thread.
//
// Source: a udev monitor on the tty subsystem, or inotify on the ports folder
// when QUBO_USB_PORTS_DIR is set (read when Start is called).

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vexacomm {

struct DeviceEvent {
    bool arrived = false;  // false: removed
    uint32_t serial = 0;   // 0 when a removed device's serial could not be told
};

class DeviceWatcher {
public:
    using Callback = std::function<void(const DeviceEvent&)>;

    explicit DeviceWatcher(Callback callback);
    ~DeviceWatcher();
    DeviceWatcher(const DeviceWatcher&) = delete;
    DeviceWatcher& operator=(const DeviceWatcher&) = delete;

    // Starts watching; false (with a reason) when the source cannot be watched.
    bool Start(std::string* err = nullptr);
    // Stops and joins the thread; no callback runs after it returns.
    // Must not be called from the callback.
    void Stop();

private:
    void Run(int sourceFd);

    Callback callback_;
    std::mutex mu_;  // Start/Stop
    int stopFd_ = -1;
    bool portsDir_ = false;
    uint16_t vid_ = 0;
    uint16_t pid_ = 0;
    std::string dir_;
    void* udev_ = nullptr;
    void* monitor_ = nullptr;
    std::thread thread_;
};

}  // namespace vexacomm
