/*
 * Builds address list entries and applies them to the saved list. Both entry makers take the
 * common fields from the working copy through one helper, then set the address and port for their
 * transport. Merging and removing share one path: load the whole list, stop if the load result
 * forbids a rewrite, change a single entry found by serial, and save the whole list.
 */
#include "core/store/AddressListUpdate.h"

#include <vector>

#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "core/util/Validators.h"

namespace {

AddressListEntry EntryFromParams(const DeviceParams& edit) {
    AddressListEntry e;
    e.dwSerial = edit.UINF.SER;
    e.SetPasswd(edit.NETP.PW);
    e.wModel = static_cast<uint16_t>(edit.m_cModel);
    e.SetName(edit.UINF.NAME);
    e.nHttpPort = edit.NSRV.HTTPPT;
    return e;
}

}  // namespace

std::u16string MakeDhcpMarker(uint32_t serial) {
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    std::u16string text = LoadResString(IDS_DHCP);
    text += u'(';
    // Starts with the top four bits, so leading zeros are kept: 0x2A gives "0000002a".
    for (int shift = 28; shift >= 0; shift -= 4) text += kHex[(serial >> shift) & 0xF];
    text += u')';
    return text;
}

AddressListEntry MakeUsbAddressEntry(const DeviceParams& edit) {
    AddressListEntry e = EntryFromParams(edit);
    e.SetAddress(edit.NETP.DHCP == 0 ? edit.NETP.IP : MakeDhcpMarker(edit.UINF.SER));
    e.nPort = edit.NSRV.SOCPT;
    return e;
}

AddressListEntry MakeLanAddressEntry(const DeviceParams& edit, std::u16string_view address, int32_t port) {
    AddressListEntry e = EntryFromParams(edit);
    e.SetAddress(address);
    e.nPort = port;
    return e;
}

int MergeAddressEntry(int bDhcp, const AddressListEntry& entry, bool* pbAppended) {
    if (pbAppended) *pbAppended = false;
    // Serial 0 means "not known": it would match entries the user typed in.
    if (entry.dwSerial == 0) return 0;
    std::vector<AddressListEntry> list;
    AddressListLoad how{};
    LoadAddressList(list, &how);
    // Saving rewrites the whole list, so going on after a failed load could lose the entries that
    // were not read.
    if (!CanRewriteAddressList(how)) return ADDRLIST_NOT_UPDATED;
    auto it = list.begin();
    while (it != list.end() && it->dwSerial != entry.dwSerial) ++it;
    if (it == list.end()) {
        list.push_back(entry);
        if (pbAppended) *pbAppended = true;
    } else {
        // Must be copied before the assignment below overwrites the entry. Only the address can be
        // put back; name, password, model and ports come from the new entry.
        const std::u16string oldAddress = it->GetAddress();
        const bool oldIsHostName = IsIpAddressText(oldAddress) == 0 && CheckDhcpText(oldAddress) != 0;
        const bool newIsDhcp = CheckDhcpText(entry.GetAddress()) == 0;
        *it = entry;
        // A host name always stays; an address known by IP stays unless DHCP is being switched on.
        if (oldIsHostName || (bDhcp == 0 && newIsDhcp)) it->SetAddress(oldAddress);
    }
    return SaveAddressList(list);
}

int RemoveAddressEntry(uint32_t serial) {
    if (serial == 0) return 0;
    std::vector<AddressListEntry> list;
    AddressListLoad how{};
    LoadAddressList(list, &how);
    if (!CanRewriteAddressList(how)) return ADDRLIST_NOT_UPDATED;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->dwSerial == serial) {
            // Erasing invalidates the iterator, so the loop is left at once; a later entry with
            // the same serial stays.
            list.erase(it);
            return SaveAddressList(list);
        }
    }
    return 0;
}
