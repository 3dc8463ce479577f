#pragma once
// The recorded-data sending page: when (up to eight send times, or one send
// interval) and how the device sends its recorded data, beside the
// e-mail/FTP server group.

#include <cstdint>

#include "core/pages/MailFtpPage.h"
#include "core/pages/PageCaptions.h"

class CSetSendRecData : public CMailFtpPage {
public:
    // Items in grid order. The interval and the first send time both show
    // SUCP.EVT1, so their values mirror each other.
    enum : int {
        kOn = 1,
        kTimeSetType,
        kSendInterval,
        kSendTime1,
        kSendTime8 = kSendTime1 + 7,
        kSendType,
        kFtpFile,
        kFtpDest,
        kMailAddr,
        kMailSubject,
        kMailFile,
    };

    CSetSendRecData();

    int CheckAndStore(std::u16string& text) override;
    int GetModifiedMask() const override;
    void SetClockReference() override;

    MailFtpItemUi ItemUi(int id) const override;
    // The device clock and the PC time of its reception, for the interval item's picker.
    int64_t DeviceClock() const { return m_tmDevice; }
    int64_t ClockReceived() const { return m_tmReceived; }

    // The seven file-name patterns, numbered 0..6.
    static DropDownOptions FileNameOptions();

protected:
    void LoadValues(const DeviceParams& edit, const DeviceParams& recv) override;
    void StoreValues(DeviceParams& edit) const override;
    void DefineItems() override;
    void UpdateItems() override;
    uint32_t ValidateEntry(int id, const PageValue& entered, PageValue& stored) const override;
    void OnValueStored(int id) override;

private:
    bool IsIntervalCode() const;
    int64_t m_tmDevice = 0;
    int64_t m_tmReceived = 0;
};
