#pragma once
// The simulator's control language: one command a line, one answer a line
// ("ok ..." or "error ..."). The process reads it on stdin; tests may call
// Execute() in-process. The transport switches come in as hooks so that the
// device library does not depend on the transports.

#include "devsim/device/Device.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace devsim {

struct ControlHooks {
    std::function<bool(std::string* err)> detach;  // USB: unplug
    std::function<bool(std::string* err)> attach;  // USB: plug in again
    std::function<void(bool)> refuse;              // LAN: close connections at once
    std::function<void(bool)> rejectLogin;         // LAN: every login fails
};

class Control {
public:
    // Registers a device; a second call for the same device adds its hooks.
    void Add(Device* device, const ControlHooks& hooks = {});
    std::string Execute(std::string_view line);
    bool QuitRequested() const { return quit_; }
    static const char* Usage();

private:
    struct Entry {
        Device* device;
        ControlHooks hooks;
    };
    Entry* Find(std::string_view serial);

    std::vector<Entry> entries_;
    bool quit_ = false;
};

}  // namespace devsim
