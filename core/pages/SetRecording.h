#pragma once
// The recording and channel-adjustment page: starts recording at once or at a
// reserved time (EISET), stops it (EIRSP) and corrects the channels (WADJP).
// It is no grid page: the state of its controls lives here, and its window
// only maps it to widgets and hands clicks in.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/pages/PageCaptions.h"
#include "core/pages/SettingsPage.h"

// What the pages that send commands of their own need of the view beyond
// IPageSite: boxes with an icon, questions, the progress box, the reloads of
// sibling pages and the page's timers.
class IPageCommandHost {
public:
    virtual ~IPageCommandHost() = default;
    virtual void ShowMessage(std::u16string_view text, MessageIcon icon) = 0;
    // Yes and No; true for Yes.
    virtual bool AskYesNo(std::u16string_view text) = 0;
    virtual void ShowProgress(std::u16string_view text) = 0;
    virtual void HideProgress() = 0;
    // The alarm page of the transport loads from the document again.
    virtual void ReloadAlarmPage(int transport) = 0;
    virtual void ReloadDspList(int transport, int parts) = 0;
    // The page's own timer; the window calls the page's OnTimer when it fires.
    virtual void StartTimer(int id, int ms) = 0;
    virtual void StopTimer(int id) = 0;
};

// One entry of the recording-interval list.
struct RecIntervalEntry {
    int32_t seconds;
    std::u16string text;
};
// 1 to 30 seconds, then 1 to 60 minutes: 15 entries.
const std::vector<RecIntervalEntry>& RecordingIntervals();

// The controls of one channel's adjustment.
struct AdjustChannelControls {
    bool checked = false;  // "このチャンネルを調整する"
    int points = 1;        // the radio: 1 one point, 2 two points, 0 neither
    std::u16string before1, after1, before2, after2;
};

inline constexpr int IDT_DEVICE_CLOCK = 2000;

class CSetRecording : public CSettingsPageModel {
public:
    CSetRecording();

    void SetCommandHost(IPageCommandHost* host) { m_pHost = host; }

    // ---- the page's values ----
    int32_t m_nInterval = 0;     // seconds (EISET INT)
    int32_t m_nStartMethod = 0;  // 1 at once, 2 reserved (EISET METHOD)
    int32_t m_nWait = 0;         // seconds until the reserved start (EISET WAIT)
    int32_t m_nMode = 0;         // EISET MODE, sent as loaded
    int32_t m_nUnit = 0;         // 0 degC, 1 degF (EISET DISP)
    int32_t m_nMonitor = 0;      // EISET MON, sent as loaded
    int32_t m_nA1 = 1000, m_nB1 = 0, m_nA2 = 1000, m_nB2 = 0;
    int32_t m_nVariant = 0;
    char16_t m_cModel = 0;
    int64_t m_tDeviceClock = 0;  // the device's time as last computed; 0 none read

    // ---- the controls ----
    int m_nIntervalSel = -1;  // index into RecordingIntervals()
    bool m_bReserved = false;  // radio "予約スタート"
    // The date picker's day and the time picker's time of day (local).
    int m_nPickYear = 1970, m_nPickMonth = 1, m_nPickDay = 1;
    int m_nPickHour = 0, m_nPickMinute = 0, m_nPickSecond = 0;
    bool m_bFahrenheit = false;  // radio "゜F"
    std::array<AdjustChannelControls, 2> m_adjust;
    std::u16string m_strDeviceClock;  // the hidden clock edit
    bool m_bButtonsEnabled = true;    // the four command buttons
    // The unit radios and the device clock brought out by the key chord; for
    // the page's life.
    bool m_bHiddenShown = false;

    bool UnitVisible() const { return m_nVariant != 5 || m_bHiddenShown; }
    bool ClockVisible() const { return m_bHiddenShown; }
    bool PickersEnabled() const { return m_bReserved; }
    bool AdjustRadiosEnabled(int ch) const { return m_adjust.at(ch).checked; }
    bool AdjustEditEnabled(int ch, int point) const {
        return m_adjust.at(ch).checked && (point == 1 || m_adjust.at(ch).points == 2);
    }
    // "調整前(unit)" and "調整後(unit)" of a channel (0 or 1).
    std::u16string BeforeLabel(int ch) const;
    std::u16string AfterLabel(int ch) const;
    // Channel 2 of the humidity models is no temperature channel.
    bool IsTemperatureChannel(int ch) const;

    // ---- operations ----
    // Shows the unit radios and the device clock, also where the page hides them.
    void ShowHiddenControls();
    // Shown from now on: the controls start from the values.
    void OnInitDialog() override;
    // The members into the controls; nothing before the page is shown.
    void UpdateControls();
    void ShowDeviceClock();
    void OnTimer(int id);
    void OnBnClickedStartNow();
    void OnBnClickedStartReserved();
    void OnBnClickedStartRec();
    void OnBnClickedStopRec();
    void OnBnClickedAdjustCh1() { AdjustChecked(0); }
    void OnBnClickedAdjustCh2() { AdjustChecked(1); }
    void OnBnClickedOnePointCh1() { m_adjust[0].points = 1; Changed(); }
    void OnBnClickedOnePointCh2() { m_adjust[1].points = 1; Changed(); }
    void OnBnClickedTwoPointCh1() { m_adjust[0].points = 2; Changed(); }
    void OnBnClickedTwoPointCh2() { m_adjust[1].points = 2; Changed(); }
    void OnBnClickedSendAdjust();
    void OnBnClickedResetAdjust();

    int IsAdjustInputComplete() const;
    // The four command buttons; while they are off, so are the idle flag and the pages' actions.
    void EnableRecButtons(bool enable);
    // Each returns the result code of the exchange (above 0 success).
    int SendStartRecording();
    int SendStopRecording();
    int SendAdjustment(std::u16string_view ch1Value, std::u16string_view ch2Value);

    static std::u16string FormatOnePointFormula(int32_t a, int32_t b, double p, double q, bool fahrenheit);
    static std::u16string FormatOnePointValue(int32_t a, int32_t b, double p, double q, bool fahrenheit);
    static std::u16string FormatTwoPointFormula(int32_t a, int32_t b, double p1, double q1, double p2, double q2,
                                                bool fahrenheit);
    static std::u16string FormatTwoPointValue(int32_t a, int32_t b, double p1, double q1, double p2, double q2,
                                              bool fahrenheit);

protected:
    void LoadValues(const DeviceParams& edit, const DeviceParams& recv) override;

private:
    void AdjustChecked(int ch);
    // The checks before every command; false when a box stopped it.
    bool CheckBeforeCommand();
    // One exchange over the page's transport with error boxes; the USB one
    // under the progress box.
    int Exchange(const unsigned char* frame, int length, int capacity);
    // The formula and value texts of a ticked channel; false when refused (box shown).
    bool MakeChannelAdjust(int ch, std::u16string& formula, std::u16string& value);
    void AdjustStored();
    void Message(uint32_t id, MessageIcon icon);
    void Changed();

    IPageCommandHost* m_pHost = nullptr;
    std::optional<ExchangeScope> m_exchange;  // while a command runs
};
