#pragma once
// Keeping the address list in step with the devices that settings were sent
// to: entries built from a working copy, merged by serial number, and
// removed after a factory reset.

#include <cstdint>
#include <string_view>

#include "core/model/DeviceParams.h"
#include "core/store/AddressList.h"

// The entry of a device whose settings were sent over USB: the address is
// NETP.IP, or the DHCP marker with the serial when NETP.DHCP is on.
AddressListEntry MakeUsbAddressEntry(const DeviceParams& edit);

// The entry of a device whose settings were sent over the LAN: the address and
// port that the user connected to, the rest from the working copy.
AddressListEntry MakeLanAddressEntry(const DeviceParams& edit, std::u16string_view address, int32_t port);

// "DHCP(0123abcd)": string 1510 and the serial as eight lower-case hex digits.
std::u16string MakeDhcpMarker(uint32_t serial);

// Replaces the first entry with the entry's serial (keeping a host name, and
// an address when only the DHCP marker would replace it and bDhcp is 0), or
// appends the entry; then saves. Returns SaveAddressList's result (the caller
// tells the user what AddressListSaveMessage says), or 0 with the file
// untouched when the entry has no serial; ADDRLIST_NOT_UPDATED, the file
// untouched, when it cannot be read. *pbAppended (when given) tells that the
// entry was new, so the caller searches the LAN once more for its current address.
int MergeAddressEntry(int bDhcp, const AddressListEntry& entry, bool* pbAppended = nullptr);

// Removes the first entry with the serial and saves; 0 without touching the
// file when there is none (serial 0 matches nothing); ADDRLIST_NOT_UPDATED as
// for the merge.
int RemoveAddressEntry(uint32_t serial);
