#pragma once
// The clock and time-zone page: the device clock set at once (WDTIM DTIME),
// and the time settings of DTIM and NSRV edited in the grid and sent by the
// page itself (WDTIM, then WNSRV), followed by a restart and three reads of
// the device clock one second apart.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/pages/PageCaptions.h"
#include "core/pages/SettingsPage.h"
#include "core/tz/TimeZoneTable.h"
#include "platform/StringIds.h"

// What the clock page needs of the view beyond IPageSite. The view's page
// site offers it too; without it the page sends without the progress box
// and the overview refresh (the status text follows its exchange scope).
class ICurTimeSite {
public:
    virtual ~ICurTimeSite() = default;
    virtual void ShowProgress(std::u16string_view text) = 0;
    virtual void HideProgress() = 0;
    // A message box with an OK button and the information icon.
    virtual void ShowInfoBox(std::u16string_view text) = 0;
    // The overview page of the transport converts the parts again (1 all but
    // the clock group, 2 the clock group) and refreshes its grid when shown.
    virtual void ReloadDspList(int transport, int parts) = 0;
};

// What the clock page needs of its window: the follow-up timer, the wait
// box, the pickers and the clock text.
class ICurTimeView {
public:
    virtual ~ICurTimeView() = default;
    virtual void StartFollowUpTimer(int ms) = 0;
    virtual void StopFollowUpTimer() = 0;
    virtual void ShowWaitBox(std::u16string_view text) = 0;
    virtual void DestroyWaitBox() = 0;
    // The device clock changed: pickers and clock text follow it.
    virtual void SetPickerTime(int64_t time) = 0;
    // The radios follow the page's sending state.
    virtual void EnableRadios(bool enable) = 0;
};

// The date and time that button 1024 sets.
struct ClockChoice {
    bool pcTime = true;  // radio 1076: the PC's local time of the click
    int year = 0, month = 0, day = 0;        // date picker (radio 1077)
    int hour = 0, minute = 0, second = 0;    // time picker (radio 1077)
};

inline constexpr int IDT_FOLLOW_UP = 0x7002;

class CSetCurTime : public CSettingsPageModel {
public:
    // Items are known by their caption string ids.
    enum ItemId : int {
        ITEM_ZONE = static_cast<int>(IDS_TIME_ZONE),
        ITEM_DST = static_cast<int>(IDS_DAYLIGHT_SAVING),
        ITEM_FORM = static_cast<int>(IDS_DATE_FORMAT),
        ITEM_SYNC = static_cast<int>(IDS_AUTO_CORRECT),
        ITEM_SNTP = static_cast<int>(IDS_SNTP_SERVER),
    };
    // The zone item's value for a stored zone name that the table lacks.
    static constexpr int kUnlistedZone = -1;

    CSetCurTime();

    void SetClockView(ICurTimeView* view) { m_pClockView = view; }

    // ---- the zone table ----
    void ReadTimeZones() { m_zones.ReadTimeZones(); }
    int SelectTimeZone(std::u16string name) { return m_zones.SelectTimeZone(std::move(name)); }
    std::u16string MakeDstText(std::u16string name, int flag) { return m_zones.MakeDstText(std::move(name), flag); }
    const TimeZoneTable& Zones() const { return m_zones; }

    // ---- the page's values ----
    std::u16string ZoneName() const;
    std::u16string DiffText() const;
    std::u16string DstText() const;
    int32_t DateFormat() const;
    int32_t AutoCorrect() const;
    std::u16string SntpServer() const;
    // 1 when the DST text begins with "1".
    int DstSwitch() const;

    // ---- the clock ----
    int64_t DeviceClock() const { return m_tDevice; }
    // The device clock from the document when loaded; false when not loaded.
    bool UpdateClockText();
    // The pickers follow the device clock of the last grid build or clock
    // read, also in a window made after them.
    void ShowDeviceTime();
    // The clock text in the page's current date format; empty when not loaded.
    std::u16string ClockText() const;

    // ---- buttons ----
    // 1024: sets the device clock now. Returns 1 when the device took it.
    int OnBnClickedSendTime(const ClockChoice& choice);
    // 1025: stores the page and sends WDTIM and WNSRV.
    void OnBnClickedSendSettings();
    // 1 when the device took at least one group (the follow-up has started).
    int SendTimeSettings();
    // One tick of the follow-up timer.
    void OnFollowUpTick();
    int FollowUpCount() const { return m_nFollowUp; }
    bool IsBusy() const override { return m_bSending; }

    // After the page's own clock reads: the clock text and the pickers follow the device clock.
    void TakeDeviceClock();
    // After a send of the basic settings, which does not send this page's
    // edits: the device's values become the baselines and the marks follow them.
    void CommitDeviceBaseline();

protected:
    void LoadValues(const DeviceParams& edit, const DeviceParams& recv) override;
    void StoreValues(DeviceParams& edit) const override;
    void DefineItems() override;
    void UpdateItems() override;
    uint32_t ValidateEntry(int id, const PageValue& entered, PageValue& stored) const override;
    void OnValueStored(int id) override;

private:
    IDeviceExchanges* Comm() const { return m_pSite ? m_pSite->ViewComm() : nullptr; }
    ICurTimeSite* Site2() const { return dynamic_cast<ICurTimeSite*>(m_pSite); }
    bool CheckBeforeSend();
    uint32_t BusyId() const;
    void SetIdle(bool idle);
    void Info(uint32_t id);
    void Status(uint32_t id);

    TimeZoneTable m_zones;
    ICurTimeView* m_pClockView = nullptr;
    std::u16string m_strUnlistedZone;  // the zone item's extra choice, when the table lacks the stored name
    int64_t m_tDevice = 0;
    int64_t m_tPicker = 0;  // the device clock the pickers were last set to
    int m_nFollowUp = 0;
    bool m_bSending = false;
    std::optional<ExchangeScope> m_exchange;  // while sending
};
