#pragma once
// The network page (wired and wireless LAN).

#include <string>
#include <string_view>

#include "core/pages/PageCaptions.h"
#include "core/pages/SettingsPage.h"

// Pairs of hexadecimal digits to the characters of their byte values ("616263" -> "abc").
std::u16string HexToKeyText(std::u16string_view hex);
// Each character's low byte as two lower-case hexadecimal digits ("abc" -> "616263").
std::u16string KeyTextToHex(std::u16string_view text);
// Whether the key fits the security mode (lengths in ANSI bytes).
bool IsWirelessKeyValid(std::u16string_view mode, std::u16string_view key);

class CSetNetwork : public CSettingsPageModel {
public:
    enum ItemId {
        kDhcp = 1, kIp, kMask, kGw, kDns1, kDns2, kTcpPort, kHttpPort,
        kChannel, kSsid, kSecurity, kWepKey, kPsk
    };

    CSetNetwork();

    // The DHCP value and the addresses into their items; the addresses shown only without DHCP.
    void RefreshAddressItems();
    bool IsInputValid() const { return !HasInvalidItem(); }
    // The mode text and the key's display form for a code and key read from the device.
    static std::u16string SecurityTextFromCode(int32_t code, std::u16string_view deviceWep, std::u16string& wepDisplay);
    // The code to store, with the WEP key and PSK to store, from the page's mode and keys.
    int32_t GetSecurityCodeAndKeys(std::u16string& wep, std::u16string& psk) const;

    char16_t ModelCode() const { return m_cModel; }

protected:
    void LoadValues(const DeviceParams& edit, const DeviceParams& recv) override;
    void StoreValues(DeviceParams& edit) const override;
    void DefineItems() override;
    void UpdateItems() override;
    uint32_t ValidateEntry(int id, const PageValue& entered, PageValue& stored) const override;
    void OnValueStored(int id) override;

private:
    uint32_t ValidatePort(int id, const PageValue& entered, PageValue& stored, uint32_t notNumber,
                          uint32_t outOfRange) const;
    uint32_t ValidateKey(int id, const PageValue& entered, PageValue& stored, uint32_t msg) const;
    void MarkKeyAfterEntry(int id);
    std::u16string Mode() const;
    int KeyMarkAgainstBaseline(int keyId) const;

    char16_t m_cModel = 0;
    int32_t m_nVariant = 0;
};
