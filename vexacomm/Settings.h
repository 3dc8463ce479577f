#pragma once
// The link library's settings. They come from the environment so that the
// tests and the demo can point the library at simulated devices.
//   QUBO_USB_VID, QUBO_USB_PID   the family's USB ids (hex; default 1209 and 0001)
//   QUBO_USB_PORTS_DIR           a folder of "<vid>-<pid>-<serial>" entries in place of udev
//   QUBO_LAN_TIMEOUT_MS          LAN connect, login and default reply time-out (default 5000)

#include <cstdint>
#include <optional>
#include <string>

namespace vexacomm {

struct UsbIds {
    uint16_t vid = 0x1209;
    uint16_t pid = 0x0001;
};

UsbIds UsbIdsFromSettings();
// Empty when udev is to be used.
std::string PortsDirFromSettings();
int LanTimeoutMsFromSettings();

// Strict hexadecimal of 1..maxDigits digits, nothing else.
std::optional<uint32_t> ParseHex(const char* text, int maxDigits);

}  // namespace vexacomm
