/*
 * Reports arriving and departing devices from a background thread that polls one event source
 * together with a stop eventfd. Start reads the settings, opens either inotify on a folder or a
 * udev monitor, and hands the descriptor to Run; Stop writes to the eventfd, joins, and only then
 * releases what the thread used. The mutex covers Start and Stop alone, and the settings Run reads
 * are stored before the thread exists. With udev, Run keeps a map from path to serial, so that a
 * removal can still be given its serial.
 */
#include "vexacomm/DeviceWatcher.h"

#include "vexacomm/Settings.h"
#include "vexacomm/UsbPorts.h"

#include <cerrno>
#include <cstring>
#include <libudev.h>
#include <map>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace vexacomm {

namespace {

struct UdevIds {
    std::optional<uint32_t> vid, pid, serial;
};

// On removal sysfs is already gone; the event's own properties still name the device.
UdevIds IdsOf(udev_device* dev) {
    UdevIds ids;
    if (udev_device* usb = udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_device")) {
        ids.vid = ParseHex(udev_device_get_sysattr_value(usb, "idVendor"), 4);
        ids.pid = ParseHex(udev_device_get_sysattr_value(usb, "idProduct"), 4);
        ids.serial = ParseHex(udev_device_get_sysattr_value(usb, "serial"), 8);
    }
    // Each field falls back on its own, so a value from sysfs wins over the event's property.
    if (!ids.vid) ids.vid = ParseHex(udev_device_get_property_value(dev, "ID_VENDOR_ID"), 4);
    if (!ids.pid) ids.pid = ParseHex(udev_device_get_property_value(dev, "ID_MODEL_ID"), 4);
    if (!ids.serial) ids.serial = ParseHex(udev_device_get_property_value(dev, "ID_SERIAL_SHORT"), 8);
    return ids;
}

}  // namespace

DeviceWatcher::DeviceWatcher(Callback callback) : callback_(std::move(callback)) {}

DeviceWatcher::~DeviceWatcher() { Stop(); }

bool DeviceWatcher::Start(std::string* err) {
    std::lock_guard lock(mu_);
    // Until Stop has joined the thread, a further Start returns true without reading the settings
    // again.
    if (thread_.joinable()) return true;
    auto fail = [&](const std::string& why) {
        if (err) *err = why + ": " + std::strerror(errno);
        if (stopFd_ >= 0) close(stopFd_);
        stopFd_ = -1;
        return false;
    };
    const UsbIds ids = UsbIdsFromSettings();
    vid_ = ids.vid;
    pid_ = ids.pid;
    dir_ = PortsDirFromSettings();
    portsDir_ = !dir_.empty();
    stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd_ < 0) return fail("eventfd");

    int source = -1;
    if (portsDir_) {
        source = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (source < 0) return fail("inotify");
        if (inotify_add_watch(source, dir_.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM) < 0) {
            close(source);
            return fail("watch " + dir_);
        }
    } else {
        udev* u = udev_new();
        // The source "udev" delivers events after the daemon has run its rules, which is where the
        // ID_ properties come from.
        udev_monitor* mon = u ? udev_monitor_new_from_netlink(u, "udev") : nullptr;
        if (!mon || udev_monitor_filter_add_match_subsystem_devtype(mon, "tty", nullptr) < 0 ||
            udev_monitor_enable_receiving(mon) < 0) {
            if (mon) udev_monitor_unref(mon);
            if (u) udev_unref(u);
            return fail("udev monitor");
        }
        udev_ = u;
        monitor_ = mon;
        source = udev_monitor_get_fd(mon);
    }
    thread_ = std::thread([this, source] { Run(source); });
    return true;
}

void DeviceWatcher::Stop() {
    std::lock_guard lock(mu_);
    if (!thread_.joinable()) return;
    const uint64_t one = 1;
    // Makes the eventfd readable, which wakes the endless poll in Run.
    [[maybe_unused]] ssize_t n = write(stopFd_, &one, sizeof one);
    thread_.join();
    close(stopFd_);
    stopFd_ = -1;
    if (monitor_) udev_monitor_unref(static_cast<udev_monitor*>(monitor_));
    if (udev_) udev_unref(static_cast<udev*>(udev_));
    monitor_ = udev_ = nullptr;
}

void DeviceWatcher::Run(int source) {
    // Removal events of udev no longer carry the USB parent: remember what arrived.
    std::map<std::string, uint32_t> known;
    if (!portsDir_) {
        // Devices present at the start are remembered without a callback. The monitor is already
        // receiving, so one that arrives during the listing still gives its event.
        for (const auto& p : ListUsbPorts({vid_, pid_})) known[p.path] = p.serial;
    }
    alignas(inotify_event) char buf[4096];
    for (;;) {
        pollfd p[2] = {{source, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // The stop is looked at first, so events still waiting are dropped.
        if (p[1].revents & POLLIN) break;
        if (!(p[0].revents & POLLIN)) continue;

        if (portsDir_) {
            const ssize_t n = read(source, buf, sizeof buf);
            // One read can return several events of different lengths: each header is followed by
            // len bytes of name.
            for (ssize_t off = 0; n > 0 && off < n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
                off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
                if (ev->len == 0) continue;
                auto name = ParsePortEntryName(ev->name);
                if (!name || name->vid != vid_ || name->pid != pid_) continue;
                // An entry renamed into the folder arrives like a new one; deletion and moving out
                // both count as removal.
                const bool arrived = (ev->mask & (IN_CREATE | IN_MOVED_TO)) != 0;
                callback_({arrived, name->serial});
            }
            continue;
        }

        udev_device* dev = udev_monitor_receive_device(static_cast<udev_monitor*>(monitor_));
        if (!dev) continue;
        const char* action = udev_device_get_action(dev);
        const char* node = udev_device_get_devnode(dev);
        const std::string path = node ? node : "";
        if (action && std::strcmp(action, "add") == 0) {
            UdevIds ids = IdsOf(dev);
            // An arrival without a readable serial is not reported, whereas a removal may be, with
            // serial 0.
            if (ids.vid == vid_ && ids.pid == pid_ && ids.serial) {
                known[path] = *ids.serial;
                callback_({true, *ids.serial});
            }
        } else if (action && std::strcmp(action, "remove") == 0) {
            if (auto it = known.find(path); it != known.end()) {
                const uint32_t serial = it->second;
                known.erase(it);
                callback_({false, serial});
            } else if (UdevIds ids = IdsOf(dev); ids.vid == vid_ && ids.pid == pid_) {
                callback_({false, ids.serial.value_or(0)});
            }
        }
        udev_device_unref(dev);
    }
    // The inotify descriptor is this thread's to close; the udev one belongs to the monitor, which
    // Stop releases.
    if (portsDir_) close(source);
}

}  // namespace vexacomm
