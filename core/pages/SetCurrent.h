#pragma once
// The current-value sending page: whether, how often and how the device
// sends its current values, beside the e-mail/FTP server group.

#include "core/pages/MailFtpPage.h"
#include "core/pages/PageCaptions.h"

class CSetCurrent : public CMailFtpPage {
public:
    // Items in grid order; their ids are also the ids of their values.
    enum : int {
        kOn = 1,
        kInterval,
        kSendType,
        kFtpFile,
        kFtpDest,
        kMailAddr,
        kMailSubject,
        kMailAttachOn,
        kMailAttach,
    };

    CSetCurrent();

    int CheckAndStore(std::u16string& text) override;
    int GetModifiedMask() const override;

    // The interval choices: minutes and caption.
    static DropDownOptions IntervalOptions();

protected:
    void LoadValues(const DeviceParams& edit, const DeviceParams& recv) override;
    void StoreValues(DeviceParams& edit) const override;
    void DefineItems() override;
    void UpdateItems() override;
    uint32_t ValidateEntry(int id, const PageValue& entered, PageValue& stored) const override;
    void OnValueStored(int id) override;
};

// The three file-name patterns the current-value page offers, and the code
// its list shows for a pattern text (0 for any other text).
DropDownOptions CurrentFileNameOptions();
int32_t CurrentFileNameCode(std::u16string_view pattern);
