/*
 * Turns environment variables into the library's USB ids, ports folder and LAN time-out. The
 * environment is read again on every call, and a missing or malformed id or time-out gives the
 * default. UsbPorts.cpp also uses the strict hex parser.
 */
#include "vexacomm/Settings.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace vexacomm {

std::optional<uint32_t> ParseHex(const char* text, int maxDigits) {
    if (!text) return std::nullopt;
    const std::size_t len = std::strlen(text);
    if (len == 0 || len > static_cast<std::size_t>(maxDigits)) return std::nullopt;
    uint32_t v = 0;
    auto [end, ec] = std::from_chars(text, text + len, v, 16);
    // from_chars stops at the first character that is not a hex digit, so the end check is what
    // refuses "12g4".
    if (ec != std::errc() || end != text + len) return std::nullopt;
    return v;
}

namespace {

uint16_t IdSetting(const char* name, uint16_t fallback) {
    const char* s = std::getenv(name);
    if (!s) return fallback;
    // from_chars takes no 0x prefix in base 16. A bare "0x" leaves an empty text, which gives the
    // fallback.
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s += 2;
    auto v = ParseHex(s, 4);
    return v && *v != 0 ? static_cast<uint16_t>(*v) : fallback;
}

}  // namespace

UsbIds UsbIdsFromSettings() {
    UsbIds ids;
    ids.vid = IdSetting("QUBO_USB_VID", ids.vid);
    ids.pid = IdSetting("QUBO_USB_PID", ids.pid);
    return ids;
}

std::string PortsDirFromSettings() {
    const char* s = std::getenv("QUBO_USB_PORTS_DIR");
    return s ? s : "";
}

int LanTimeoutMsFromSettings() {
    constexpr int kDefault = 5000;
    const char* s = std::getenv("QUBO_LAN_TIMEOUT_MS");
    if (!s) return kDefault;
    int v = 0;
    auto [end, ec] = std::from_chars(s, s + std::strlen(s), v);
    if (ec != std::errc() || *end != '\0' || v < 1 || v > 600000) return kDefault;
    return v;
}

}  // namespace vexacomm
