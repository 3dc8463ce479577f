/*
 * Binds the document's stored records to the clock and change helpers; any transport value other
 * than kTransportUsb selects the LAN working copy.
 */
#include "core/model/Document.h"

#include <ctime>

CQuboDocData* g_pDocData = nullptr;

int64_t CQuboDocData::GetDeviceClock(int transport) const
{
    const DeviceParams& edit = transport == kTransportUsb ? m_usbEdit : m_lanEdit;
    return DeviceClockAt(edit, static_cast<int64_t>(std::time(nullptr)));
}

int IsUsbGroupChanged(std::u16string_view wcmd)
{
    if (!g_pDocData)
        return 0;
    return IsGroupChanged(g_pDocData->UsbPair(), wcmd);
}
