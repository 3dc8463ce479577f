#pragma once
// The GUI-free half of the document: the four DeviceParams records. The
// wx document derives from it; workers, pages and the export reach it
// through g_pDocData.

#include <cstdint>
#include <string_view>

#include "core/model/DeviceParams.h"

inline constexpr int kTransportUsb = 0;
inline constexpr int kTransportLan = 1;

class CQuboDocData {
public:
    DeviceParams m_usbRecv;  // USB as received
    DeviceParams m_usbEdit;  // USB working copy
    DeviceParams m_lanRecv;  // LAN as received
    DeviceParams m_lanEdit;  // LAN working copy

    ParamsPair UsbPair() { return {m_usbRecv, m_usbEdit}; }
    ParamsPair LanPair() { return {m_lanRecv, m_lanEdit}; }
    // 0 USB, anything else LAN.
    ParamsPair Pair(int transport) { return transport == kTransportUsb ? UsbPair() : LanPair(); }

    // The device's clock now, as seconds since 1970; 0 when the transport's
    // working copy holds no valid DTIM.DTIME.
    int64_t GetDeviceClock(int transport) const;
};

// The one document of the program; null until it is created.
extern CQuboDocData* g_pDocData;

// IsGroupChanged on the USB pair of g_pDocData (0 without a document).
int IsUsbGroupChanged(std::u16string_view wcmd);
