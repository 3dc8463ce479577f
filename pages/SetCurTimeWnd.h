/*
 * Declares a window that is both a settings page and the view its clock model calls back. The
 * model reference is not owned and must outlive the window, which unregisters itself in its
 * destructor. The constructor creates the widgets and the model then drives timers, wait box and
 * pickers through the ICurTimeView overrides.
 */
#pragma once
// The clock page's window: the device clock with the controls that set it,
// and the grid of the time settings with their own send button.

#include <wx/datectrl.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/timectrl.h>
#include <wx/timer.h>

#include "core/pages/SetCurTime.h"
#include "pages/SettingsPageWnd.h"

class CDspMessage;

inline constexpr int IDC_SEND_TIME = 1024;
inline constexpr int IDC_SEND_TIME_SETTINGS = 1025;
inline constexpr int IDC_PC_TIME = 1076;
inline constexpr int IDC_GIVEN_TIME = 1077;
inline constexpr int IDC_DATE_PICKER = 1041;
inline constexpr int IDC_TIME_PICKER = 1042;
inline constexpr int IDC_DEVICE_CLOCK = 1107;
// Tells the clock's timer events from those of the follow-up timer.
inline constexpr int IDT_CLOCK = 1000;

class CSetCurTimeWnd : public CSettingsPageWnd, public ICurTimeView {
public:
    CSetCurTimeWnd(wxWindow* parent, CSetCurTime& model);
    ~CSetCurTimeWnd() override;

    CSetCurTime& Page() { return m_page; }
    // The widgets handed out here belong to the window and are deleted with it.
    wxStaticText* ClockLabel() { return m_pClock; }
    wxRadioButton* PcTimeRadio() { return m_pPcTime; }
    wxRadioButton* GivenTimeRadio() { return m_pGivenTime; }
    wxDatePickerCtrl* DatePicker() { return m_pDate; }
    wxTimePickerCtrl* TimePicker() { return m_pTime; }
    wxButton* SendTimeButton() { return m_pSendTime; }
    wxButton* SendSettingsButton() { return m_pSendSettings; }
    // What button 1024 would set now.
    ClockChoice CurrentChoice() const;
    void RefreshClock();

    // Switches both send buttons together.
    void EnableActions(bool enable) override;
    void OnGridBuilt() override;

    // ---- ICurTimeView ----
    void StartFollowUpTimer(int ms) override;
    void StopFollowUpTimer() override;
    void ShowWaitBox(std::u16string_view text) override;
    void DestroyWaitBox() override;
    void SetPickerTime(int64_t time) override;
    void EnableRadios(bool enable) override;

private:
    void SelectPcTime(bool pcTime);

    CSetCurTime& m_page;
    wxStaticText* m_pClock = nullptr;
    wxRadioButton* m_pPcTime = nullptr;
    wxRadioButton* m_pGivenTime = nullptr;
    wxDatePickerCtrl* m_pDate = nullptr;
    wxTimePickerCtrl* m_pTime = nullptr;
    wxButton* m_pSendTime = nullptr;
    wxButton* m_pSendSettings = nullptr;
    wxTimer m_clockTimer;
    wxTimer m_followUpTimer;
    // Null while no wait box is up; ShowWaitBox sets it and DestroyWaitBox clears it.
    CDspMessage* m_pWaitBox = nullptr;
};
