#include "core/pages/SetNetwork.h"

#include <array>

#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "core/pages/SetGeneral.h"
#include "core/util/AnsiText.h"
#include "core/util/Validators.h"

namespace {

constexpr int kSsidMaxBytes = 32;
constexpr char16_t kNoAddress[] = u"0.0.0.0";
// Shown in place of an empty key that is marked invalid, so the mark can be seen on the masked item.
constexpr char16_t kInvalidKeyShown[] = u"00000000";

constexpr std::array kAddressItems = {CSetNetwork::kIp, CSetNetwork::kMask, CSetNetwork::kGw, CSetNetwork::kDns1,
                                      CSetNetwork::kDns2};
constexpr std::array kWirelessItems = {CSetNetwork::kChannel, CSetNetwork::kSsid, CSetNetwork::kSecurity,
                                       CSetNetwork::kWepKey, CSetNetwork::kPsk};

const std::u16string& Text(const PageValue& v) {
    static const std::u16string empty;
    const auto* s = std::get_if<std::u16string>(&v);
    return s ? *s : empty;
}

int32_t Number(const PageValue& v) {
    if (const auto* n = std::get_if<int32_t>(&v)) return *n;
    int32_t n = 0;
    GetIntFromText(std::get<std::u16string>(v), n);
    return n;
}

bool IsMode(std::u16string_view mode, std::initializer_list<uint32_t> ids) {
    for (uint32_t id : ids)
        if (mode == LoadResString(id)) return true;
    return false;
}

bool IsWepMode(std::u16string_view mode) {
    return IsMode(mode, {IDS_SEC_WEP64, IDS_SEC_WEP128, IDS_SEC_WEP64_HEX, IDS_SEC_WEP64_TEXT, IDS_SEC_WEP128_HEX,
                         IDS_SEC_WEP128_TEXT});
}

bool IsWpaMode(std::u16string_view mode) { return IsMode(mode, {IDS_SEC_WPA_TKIP, IDS_SEC_WPA2_AES}); }

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// A text key goes to the device one byte per character, so only printable ASCII can be sent.
bool IsPrintableAscii(std::u16string_view text) {
    for (char16_t c : text)
        if (c < u' ' || c > u'~') return false;
    return true;
}

}  // namespace

std::u16string HexToKeyText(std::u16string_view hex) {
    std::u16string out;
    for (size_t i = 0; i < hex.size(); i += 2) {
        // The leading hexadecimal digits of the pair count, as a scan would read them.
        unsigned value = 0;
        for (size_t k = i; k < i + 2 && k < hex.size(); ++k) {
            const int d = HexDigit(hex[k]);
            if (d < 0) break;
            value = value * 16 + static_cast<unsigned>(d);
        }
        out.push_back(static_cast<char16_t>(value & 0xFF));
    }
    return out;
}

std::u16string KeyTextToHex(std::u16string_view text) {
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    std::u16string out;
    for (char16_t c : text) {
        const unsigned b = c & 0xFF;
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0xF]);
    }
    return out;
}

bool IsWirelessKeyValid(std::u16string_view mode, std::u16string_view key) {
    const int bytes = GetAnsiLength(key);
    // Every digit of a hexadecimal key counts; a 32-bit parse would refuse the longer keys.
    const bool hex = IsHexText(key) != 0;
    if (mode == LoadResString(IDS_SEC_WEP64_TEXT)) return bytes == 5 && IsPrintableAscii(key);
    if (mode == LoadResString(IDS_SEC_WEP64_HEX)) return bytes == 10 && hex;
    if (mode == LoadResString(IDS_SEC_WEP128_TEXT)) return bytes == 13 && IsPrintableAscii(key);
    if (mode == LoadResString(IDS_SEC_WEP128_HEX)) return bytes == 26 && hex;
    if (IsWpaMode(mode)) return bytes >= 8 && bytes <= 64 && (bytes < 64 || hex);
    return false;
}

CSetNetwork::CSetNetwork() : CSettingsPageModel(GridPage(PAGE_NETWORK, IDS_CAPTION_NETWORK, 2641940, UNSENT_NETWORK, PageLeaveRule::Grid)) {}

std::u16string CSetNetwork::SecurityTextFromCode(int32_t code, std::u16string_view deviceWep,
                                                 std::u16string& wepDisplay) {
    wepDisplay.clear();
    switch (code) {
    case 0:
        return LoadResString(IDS_SEC_NONE);
    case 1:
    case 2: {
        wepDisplay = HexToKeyText(deviceWep);
        const int bytes = GetAnsiLength(deviceWep);
        if (bytes == 10) return LoadResString(IDS_SEC_WEP64);
        if (bytes == 26) return LoadResString(IDS_SEC_WEP128);
        return LoadResString(IDS_SEC_NONE);
    }
    case 3:
        return LoadResString(IDS_SEC_WPA_TKIP);
    case 4:
        return LoadResString(IDS_SEC_WPA2_AES);
    default:
        return {};
    }
}

int32_t CSetNetwork::GetSecurityCodeAndKeys(std::u16string& wep, std::u16string& psk) const {
    const std::u16string mode = Mode();
    const std::u16string& key = Text(*Current(kWepKey));
    wep.clear();
    psk.clear();
    if (IsMode(mode, {IDS_SEC_WEP64, IDS_SEC_WEP64_TEXT})) {
        wep = KeyTextToHex(key);
        return 1;
    }
    if (IsMode(mode, {IDS_SEC_WEP64_HEX})) {
        wep = key;
        return 1;
    }
    if (IsMode(mode, {IDS_SEC_WEP128, IDS_SEC_WEP128_TEXT})) {
        wep = KeyTextToHex(key);
        return 2;
    }
    if (IsMode(mode, {IDS_SEC_WEP128_HEX})) {
        wep = key;
        return 2;
    }
    psk = Text(*Current(kPsk));
    if (IsMode(mode, {IDS_SEC_WPA_TKIP})) return 3;
    if (IsMode(mode, {IDS_SEC_WPA2_AES})) return 4;
    return 0;
}

std::u16string CSetNetwork::Mode() const {
    const PageValue* v = Current(kSecurity);
    return v ? Text(*v) : std::u16string();
}

void CSetNetwork::LoadValues(const DeviceParams& edit, const DeviceParams&) {
    SetCurrent(kDhcp, edit.NETP.DHCP == 1 ? 1 : 0);
    const std::array addresses = {&edit.NETP.IP, &edit.NETP.MASK, &edit.NETP.GW, &edit.NETP.DNS1, &edit.NETP.DNS2};
    for (size_t i = 0; i < kAddressItems.size(); ++i)
        SetCurrent(kAddressItems[i], addresses[i]->empty() ? std::u16string(kNoAddress) : *addresses[i]);
    SetCurrent(kTcpPort, edit.NSRV.SOCPT);
    SetCurrent(kHttpPort, edit.NSRV.HTTPPT);
    SetCurrent(kChannel, edit.WLAN.CH >= 0 && edit.WLAN.CH <= 13 ? edit.WLAN.CH : 0);
    SetCurrent(kSsid, edit.WLAN.SSID);
    std::u16string wep;
    const std::u16string mode = SecurityTextFromCode(edit.WLAN.SEC, edit.WLAN.WEP, wep);
    SetCurrent(kSecurity, mode);
    SetCurrent(kWepKey, wep);
    SetCurrent(kPsk, edit.WLAN.SEC == 3 || edit.WLAN.SEC == 4 ? edit.WLAN.PSK : std::u16string());
    m_cModel = edit.m_cModel;
    m_nVariant = edit.m_nVariant;
}

void CSetNetwork::StoreValues(DeviceParams& edit) const {
    // Values shown in a form of their own (an empty address as 0.0.0.0, a
    // key the modes cannot show as "none") go back as the device gave them
    // while untouched, so an untouched group is not sent.
    const DeviceParams& recv = ReceivedOr(edit);
    edit.NETP.DHCP = AsRead(kDhcp, recv.NETP.DHCP, std::get<int32_t>(*Current(kDhcp)));
    const std::array addresses = {&edit.NETP.IP, &edit.NETP.MASK, &edit.NETP.GW, &edit.NETP.DNS1, &edit.NETP.DNS2};
    const std::array received = {&recv.NETP.IP, &recv.NETP.MASK, &recv.NETP.GW, &recv.NETP.DNS1, &recv.NETP.DNS2};
    for (size_t i = 0; i < kAddressItems.size(); ++i)
        *addresses[i] = AsRead(kAddressItems[i], *received[i], Text(*Current(kAddressItems[i])));
    edit.NSRV.SOCPT = std::get<int32_t>(*Current(kTcpPort));
    edit.NSRV.HTTPPT = std::get<int32_t>(*Current(kHttpPort));
    // The wireless fields are written for every model; on a wired one they come back as read.
    edit.WLAN.CH = AsRead(kChannel, recv.WLAN.CH, std::get<int32_t>(*Current(kChannel)));
    edit.WLAN.SSID = Text(*Current(kSsid));
    edit.WLAN.SEC = GetSecurityCodeAndKeys(edit.WLAN.WEP, edit.WLAN.PSK);
    // With the mode as read, the code and the key of the other mode stay as the device holds them.
    if (Untouched(kSecurity)) {
        edit.WLAN.SEC = recv.WLAN.SEC;
        edit.WLAN.WEP = AsRead(kWepKey, recv.WLAN.WEP, edit.WLAN.WEP);
        edit.WLAN.PSK = AsRead(kPsk, recv.WLAN.PSK, edit.WLAN.PSK);
    }
}

void CSetNetwork::DefineItems() {
    AddItem(kDhcp, PageItemKind::DropDown, IDS_DHCP, IDS_DESC_DHCP).m_options = {{u"ON", 1}, {u"OFF", 0}};
    AddItem(kIp, PageItemKind::Text, IDS_IP, IDS_DESC_IP);
    AddItem(kMask, PageItemKind::Text, IDS_MASK, IDS_DESC_MASK);
    AddItem(kGw, PageItemKind::Text, IDS_GW, IDS_DESC_GW);
    AddItem(kDns1, PageItemKind::Text, IDS_DNS1, IDS_DESC_DNS1);
    AddItem(kDns2, PageItemKind::Text, IDS_DNS2, IDS_DESC_DNS2);
    AddItem(kTcpPort, PageItemKind::Int, IDS_TCPPORT, IDS_DESC_TCPPORT);
    AddItem(kHttpPort, PageItemKind::Int, IDS_HTTPPORT, IDS_DESC_HTTPPORT);
    CPageItem& channel = AddItem(kChannel, PageItemKind::DropDown, IDS_CHANNEL, IDS_DESC_CHANNEL);
    channel.m_options.push_back({LoadResString(IDS_CHANNEL_AUTO), 0});
    // Variants 4 and 5 are sold where channels 12 and 13 are allowed.
    const int32_t last = m_nVariant == 4 || m_nVariant == 5 ? 13 : 11;
    for (int32_t ch = 1; ch <= last; ++ch) {
        const std::string n = std::to_string(ch);
        channel.m_options.push_back({std::u16string(n.begin(), n.end()), ch});
    }
    AddItem(kSsid, PageItemKind::Text, IDS_SSID, IDS_DESC_SSID);
    // The mode's value is its text; the options' numbers only order the list.
    CPageItem& security = AddItem(kSecurity, PageItemKind::Text, IDS_SECURITY, IDS_DESC_SECURITY);
    int32_t order = 0;
    for (uint32_t id : {IDS_SEC_NONE, IDS_SEC_WEP64_TEXT, IDS_SEC_WEP64_HEX, IDS_SEC_WEP128_TEXT, IDS_SEC_WEP128_HEX,
                        IDS_SEC_WPA_TKIP, IDS_SEC_WPA2_AES})
        security.m_options.push_back({LoadResString(id), order++});
    AddItem(kWepKey, PageItemKind::Password, IDS_WEPKEY, IDS_DESC_WEPKEY);
    AddItem(kPsk, PageItemKind::Password, IDS_PSK, IDS_DESC_PSK);
    // Over the LAN only the Web Viewer's port may change: the rest would cut the link.
    if (m_nTransport == kTransportLan)
        for (const CPageItem& item : Items())
            if (item.m_nId != kHttpPort) Item(item.m_nId)->m_nAvailability = -1;
}

void CSetNetwork::UpdateItems() {
    const bool dhcp = std::get<int32_t>(*Current(kDhcp)) == 1;
    for (int id : kAddressItems)
        if (CPageItem* item = Item(id)) item->m_bVisible = !dhcp;
    const bool wireless = IsWirelessModel(m_cModel);
    const std::u16string mode = Mode();
    for (int id : kWirelessItems)
        if (CPageItem* item = Item(id)) item->m_bVisible = wireless;
    if (CPageItem* wep = Item(kWepKey)) wep->m_bVisible = wireless && IsWepMode(mode);
    if (CPageItem* psk = Item(kPsk)) psk->m_bVisible = wireless && IsWpaMode(mode);
    for (int id : {kWepKey, kPsk})
        if (CPageItem* item = Item(id); item && item->m_nChangeMark == -1 && Text(item->m_value).empty())
            item->m_value = std::u16string(kInvalidKeyShown);
}

void CSetNetwork::RefreshAddressItems() {
    if (m_nLoaded == 0) return;
    if (CPageItem* item = Item(kDhcp)) item->m_value = *Current(kDhcp);
    const bool dhcp = std::get<int32_t>(*Current(kDhcp)) == 1;
    for (int id : kAddressItems)
        if (CPageItem* item = Item(id)) {
            item->m_value = *Current(id);
            item->m_bVisible = !dhcp;
        }
    if (m_pView) m_pView->OnGridChanged();
}

uint32_t CSetNetwork::ValidatePort(int id, const PageValue& entered, PageValue& stored, uint32_t notNumber,
                                   uint32_t outOfRange) const {
    int32_t port = 0;
    if (const auto* n = std::get_if<int32_t>(&entered)) {
        port = *n;
    } else if (!GetIntFromText(std::get<std::u16string>(entered), port)) {
        // Not a number at all: said so, and the port as stored comes back.
        PostShowMessage(notNumber);
        stored = *Current(id);
        return 0;
    }
    if (static_cast<uint32_t>(port) > 65535u) return outOfRange;
    stored = port;
    return 0;
}

uint32_t CSetNetwork::ValidateKey(int id, const PageValue& entered, PageValue& stored, uint32_t msg) const {
    const std::u16string typed = PageValueText(entered);
    if (IsWirelessKeyValid(Mode(), typed)) {
        stored = typed;
        return 0;
    }
    if (!typed.empty()) return msg;
    // The masked edit opens empty: an empty box keeps the stored key, and
    // with no key at all the missing key is reported (MarkKeyAfterEntry marks it).
    if (Text(*Current(id)).empty()) PostShowMessage(msg);
    stored = *Current(id);
    return 0;
}

uint32_t CSetNetwork::ValidateEntry(int id, const PageValue& entered, PageValue& stored) const {
    switch (id) {
    case kDhcp:
        stored = PageValueText(entered) == u"0" ? 0 : 1;
        return 0;
    case kIp:
    case kMask:
    case kGw:
    case kDns1:
    case kDns2: {
        const std::u16string text = PageValueText(entered);
        if (text.empty()) {
            stored = std::u16string(kNoAddress);
            return 0;
        }
        if (!IsIpAddressText(text)) return IDS_ERR_ADDRESS;
        stored = text;
        return 0;
    }
    case kTcpPort:
        return ValidatePort(id, entered, stored, IDS_ERR_TCP_NUMBER, IDS_ERR_TCP_RANGE);
    case kHttpPort:
        return ValidatePort(id, entered, stored, IDS_ERR_HTTP_NUMBER, IDS_ERR_HTTP_RANGE);
    case kChannel:
        stored = Number(entered);
        return 0;
    case kSsid: {
        const std::u16string text = PageValueText(entered);
        if (GetAnsiLength(text) > kSsidMaxBytes) return IDS_ERR_SSID;
        stored = text;
        return 0;
    }
    case kSecurity: {
        // Only the offered modes can be chosen; anything else leaves the mode.
        const std::u16string text = PageValueText(entered);
        stored = *Current(id);
        if (const CPageItem* item = FindItem(id))
            for (const DropDownOption& o : item->m_options)
                if (o.text == text) stored = text;
        return 0;
    }
    case kWepKey:
        return ValidateKey(id, entered, stored, IDS_ERR_WEP);
    case kPsk:
        return ValidateKey(id, entered, stored, IDS_ERR_PSK);
    default:
        return CSettingsPageModel::ValidateEntry(id, entered, stored);
    }
}

int CSetNetwork::KeyMarkAgainstBaseline(int keyId) const {
    return *Current(kSecurity) == *Baseline(kSecurity) && *Current(keyId) == *Baseline(keyId) ? 0 : -1;
}

void CSetNetwork::MarkKeyAfterEntry(int id) {
    CPageItem* item = Item(id);
    if (!item) return;
    const std::u16string& key = Text(*Current(id));
    // No key, or a key kept from another mode that does not fit this one, cannot be stored.
    const bool modeChanged = *Current(kSecurity) != *Baseline(kSecurity);
    if (key.empty() || (modeChanged && !IsWirelessKeyValid(Mode(), key))) {
        item->m_nChangeMark = -1;
        if (key.empty()) item->m_value = std::u16string(kInvalidKeyShown);
    }
}

void CSetNetwork::OnValueStored(int id) {
    switch (id) {
    case kDhcp:
        // Hidden addresses must not keep the page from being left.
        for (int a : kAddressItems)
            if (CPageItem* item = Item(a)) item->m_nChangeMark = *Current(a) == *Baseline(a) ? 0 : 1;
        RefreshAddressItems();
        break;
    case kSecurity: {
        const std::u16string mode = Mode();
        CPageItem* wep = Item(kWepKey);
        CPageItem* psk = Item(kPsk);
        if (IsWepMode(mode)) {
            if (wep) wep->m_nChangeMark = KeyMarkAgainstBaseline(kWepKey);
            if (psk) psk->m_nChangeMark = 0;
        } else {
            if (wep) wep->m_nChangeMark = 0;
            if (psk) psk->m_nChangeMark = IsWpaMode(mode) ? KeyMarkAgainstBaseline(kPsk) : 0;
        }
        // Entries left invalid give way to the values shown again; the keys
        // keep the marks just set, as a missing key must hold the page.
        ShowValuesAgain({kIp, kMask, kGw, kDns1, kDns2, kTcpPort, kHttpPort, kSsid});
        break;
    }
    case kWepKey:
    case kPsk:
        MarkKeyAfterEntry(id);
        break;
    default:
        break;
    }
}
