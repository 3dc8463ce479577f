#pragma once
// The alarm page: whether and how the device reports alarms, the mail
// recipients, an upper and a lower limit and a judgement time per channel,
// and the sensor alarm, beside the e-mail/FTP server group. Limits are shown
// in the channel's unit with one decimal and kept as tenths plus 1000.

#include <cstdint>

#include "core/pages/MailFtpPage.h"
#include "core/pages/PageCaptions.h"

class CSetAlarm : public CMailFtpPage {
public:
    // Items in grid order; the limit items' ids are their item data.
    enum : int {
        kMode = 1,
        kRecip1,
        kRecip2,
        kRecip3,
        kRecip4,
        kSubject,
        kComment,
        kCh1On,
        kCh1Time = 11,
        kCh2On,
        kCh2Time = 15,
        kSensor,
        kCh1Hi = 1000,
        kCh1Lo,
        kCh2Hi,
        kCh2Lo,
        // values without an item
        kEnable = 201,
        kRoute,
        kStoredHi1 = 301,
        kStoredLo1,
        kStoredHi2,
        kStoredLo2,
    };
    static constexpr int32_t kParseFailed = 0xEEEE;

    CSetAlarm();

    int CheckAndStore(std::u16string& text) override;
    int GetModifiedMask() const override;
    // The limits show their values as now held, no longer the entries as typed.
    void CommitBaseline() override;

    MailFtpItemUi ItemUi(int id) const override;
    int ItemCheck(int id) const override;
    void SetItemCheck(int id, int check) override;
    int* ItemOutsideFlag(int id) override;

    // The limit text in its stored form (tenths plus 1000), or kParseFailed.
    // `text` may be rewritten (whole numbers only for the unit code 208).
    int32_t ParseAlarmLimit(std::u16string& text, int unitCode) const;
    // The shown text of a stored limit of a channel (0 Ch.1, 1 Ch.2).
    std::u16string LimitValueText(int channel, int32_t limit) const;
    std::u16string UnitText() const { return m_strUnit; }
    int32_t LimitSetFlag(int id) const { return m_nLimitSet[Index(id)]; }

    static DropDownOptions JudgementTimeOptions();

protected:
    void LoadValues(const DeviceParams& edit, const DeviceParams& recv) override;
    void StoreValues(DeviceParams& edit) const override;
    void DefineItems() override;
    void UpdateItems() override;
    uint32_t ValidateEntry(int id, const PageValue& entered, PageValue& stored) const override;
    void OnValueStored(int id) override;
    // The limit items show their texts or the hint, and UpdateItems marks them.
    bool ShowsOwnEntry(int id) const override;

private:
    static size_t Index(int limitId) { return static_cast<size_t>(limitId - kCh1Hi); }
    bool SameUnitBothChannels() const;  // the two-temperature models
    int UnitCode(int channel) const;
    void ChannelOff(int channel);

    char16_t m_cModel = 0;
    uint8_t m_byCh2Unit = 0;
    std::u16string m_strUnit;
    int32_t m_nLimitSet[4] = {0, 0, 0, 0};
    int m_nLimitCheck[4] = {0, 0, 0, 0};
    // What each limit item shows: the entry, the value text or the hint.
    mutable std::u16string m_strLimitText[4];
    // The limit just emptied held an invalid entry (its mark stays -1).
    mutable bool m_bEmptiedInvalid = false;
};
