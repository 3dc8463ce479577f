/*
 * Lists the serial lines of devices with the wanted USB ids, either from a folder of named entries
 * or from udev's tty devices. Both sources give plain serial and path pairs in no set order, and
 * ListUsbPorts then filters, sorts and removes duplicates for both alike. Nothing is cached, so
 * each call shows the devices present at that moment. A source that cannot be opened gives an
 * empty list, not an error.
 */
#include "vexacomm/UsbPorts.h"

#include <algorithm>
#include <dirent.h>
#include <libudev.h>
#include <memory>
#include <sys/stat.h>

namespace vexacomm {

namespace {

// Does no bounds check: from + n must not exceed the length of s.
bool LowerHex(const std::string& s, std::size_t from, std::size_t n) {
    for (std::size_t i = from; i < from + n; ++i) {
        const char c = s[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

std::vector<UsbPort> FromPortsDir(const std::string& dir, UsbIds ids) {
    std::vector<UsbPort> out;
    std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.c_str()), closedir);
    if (!d) return out;
    while (dirent* e = readdir(d.get())) {
        auto name = ParsePortEntryName(e->d_name);
        if (!name || name->vid != ids.vid || name->pid != ids.pid) continue;
        const std::string path = dir + "/" + e->d_name;
        // stat follows symbolic links, so a link is judged by its target, which must be a
        // character device.
        struct stat st {};
        // A stale entry whose line is gone is no device.
        if (stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;
        out.push_back({name->serial, path});
    }
    return out;
}

std::vector<UsbPort> FromUdev(UsbIds ids) {
    std::vector<UsbPort> out;
    std::unique_ptr<udev, udev* (*)(udev*)> u(udev_new(), udev_unref);
    if (!u) return out;
    std::unique_ptr<udev_enumerate, udev_enumerate* (*)(udev_enumerate*)> en(udev_enumerate_new(u.get()),
                                                                               udev_enumerate_unref);
    if (!en) return out;
    udev_enumerate_add_match_subsystem(en.get(), "tty");
    udev_enumerate_scan_devices(en.get());
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(en.get())) {
        std::unique_ptr<udev_device, udev_device* (*)(udev_device*)> dev(
            udev_device_new_from_syspath(u.get(), udev_list_entry_get_name(entry)), udev_device_unref);
        if (!dev) continue;
        const char* node = udev_device_get_devnode(dev.get());
        // The parent belongs to dev and goes with it.
        udev_device* usb = udev_device_get_parent_with_subsystem_devtype(dev.get(), "usb", "usb_device");
        if (!node || !usb) continue;
        // An attribute that is absent comes back as null, which ParseHex turns into no value, so
        // the device is skipped below. The same happens to a serial that is not 1 to 8 hex digits.
        auto vid = ParseHex(udev_device_get_sysattr_value(usb, "idVendor"), 4);
        auto pid = ParseHex(udev_device_get_sysattr_value(usb, "idProduct"), 4);
        auto serial = ParseHex(udev_device_get_sysattr_value(usb, "serial"), 8);
        if (!vid || !pid || !serial || *vid != ids.vid || *pid != ids.pid) continue;
        out.push_back({*serial, node});
    }
    return out;
}

}  // namespace

std::optional<PortEntryName> ParsePortEntryName(const std::string& name) {
    // 4 + 1 + 4 + 1 + 8 = 18 characters. The length is tested first, so the fixed positions used
    // from here on exist.
    if (name.size() != 18 || name[4] != '-' || name[9] != '-') return std::nullopt;
    // ParseHex alone would also take upper-case digits. After this check it cannot fail, so its
    // results are dereferenced directly below.
    if (!LowerHex(name, 0, 4) || !LowerHex(name, 5, 4) || !LowerHex(name, 10, 8)) return std::nullopt;
    PortEntryName n;
    n.vid = static_cast<uint16_t>(*ParseHex(name.substr(0, 4).c_str(), 4));
    n.pid = static_cast<uint16_t>(*ParseHex(name.substr(5, 4).c_str(), 4));
    n.serial = *ParseHex(name.substr(10, 8).c_str(), 8);
    return n;
}

std::vector<UsbPort> ListUsbPorts(UsbIds ids) {
    const std::string dir = PortsDirFromSettings();
    auto ports = dir.empty() ? FromUdev(ids) : FromPortsDir(dir, ids);
    // Serial 0 cannot be told from an empty slot in a serial list.
    std::erase_if(ports, [](const UsbPort& p) { return p.serial == 0; });
    // std::unique removes only neighbouring duplicates, so equal serials must be sorted together
    // first. Ordering them by path makes the choice repeatable: with one serial on ttyACM0 and
    // ttyACM1, ttyACM0 is kept.
    std::sort(ports.begin(), ports.end(), [](const UsbPort& a, const UsbPort& b) {
        return a.serial != b.serial ? a.serial < b.serial : a.path < b.path;
    });
    ports.erase(std::unique(ports.begin(), ports.end(),
                            [](const UsbPort& a, const UsbPort& b) { return a.serial == b.serial; }),
                ports.end());
    return ports;
}

}  // namespace vexacomm
