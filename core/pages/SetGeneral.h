#pragma once
// The device page: name, description, channel names, LAN password, LCD mode
// and the lock of the device's buttons.

#include <string>

#include "core/pages/PageCaptions.h"
#include "core/pages/SettingsPage.h"

class CSetGeneral : public CSettingsPageModel {
public:
    enum ItemId { kName = 1, kDesc, kCh1, kCh2, kPassword, kLcd, kLock };

    CSetGeneral();

    // True when none of the text items holds an invalid entry.
    bool IsInputValid() const { return !HasInvalidItem(); }

protected:
    void LoadValues(const DeviceParams& edit, const DeviceParams& recv) override;
    void StoreValues(DeviceParams& edit) const override;
    void DefineItems() override;
    uint32_t ValidateEntry(int id, const PageValue& entered, PageValue& stored) const override;

private:
    // The entry is refused with a message, but the stored value stays shown.
    uint32_t RestoreWithMessage(int id, uint32_t msg, PageValue& stored) const;
};
