#pragma once
// Finding the family's USB serial lines: through udev, or through the ports
// folder of simulated devices when one is set.

#include "vexacomm/Settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexacomm {

struct UsbPort {
    uint32_t serial = 0;
    std::string path;  // the tty to open
};

// Ports of devices with the given ids, sorted by serial, one per serial.
std::vector<UsbPort> ListUsbPorts(UsbIds ids);

// "<vid>-<pid>-<serial>" (4, 4 and 8 lower-case hex digits) of a ports-folder entry.
struct PortEntryName {
    uint16_t vid = 0;
    uint16_t pid = 0;
    uint32_t serial = 0;
};
std::optional<PortEntryName> ParsePortEntryName(const std::string& name);

}  // namespace vexacomm
