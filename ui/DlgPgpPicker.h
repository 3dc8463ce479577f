#pragma once
// The small popup pickers under a schedule item's button. A picker runs
// modally from the item; a click anywhere outside it closes it as cancelled.

#include <wx/dialog.h>
#include <wx/evtloop.h>

#include <cstdint>

class wxCheckBox;
class wxChoice;
class wxStaticText;
class wxTextCtrl;
class wxButton;

class CDlgPgpPicker : public wxDialog {
public:
    ~CDlgPgpPicker() override;

    // Anchor in screen pixels and how the picker sits on it (0..9, see PlacePicker).
    int m_nAnchorX = 0;
    int m_nAnchorY = 0;
    int m_nPosMode = 0;

    // wxID_OK when the members hold the user's choice, else wxID_CANCEL.
    int DoModal();
    void EndPicker(int result);
    // It runs as a modal dialog does, and ends as one.
    void EndModal(int result) override { EndPicker(result); }

    // The picker open now, if any.
    static CDlgPgpPicker* GetActive() { return s_pActive; }

protected:
    CDlgPgpPicker(wxWindow* parent, wxWindowID id);
    virtual void InitPicker() = 0;  // fills the controls from the members
    virtual void OnOK() = 0;        // takes the members from the controls

private:
    class COutsideClickFilter;
    void Place();

    wxGUIEventLoop* m_pLoop = nullptr;
    COutsideClickFilter* m_pFilter = nullptr;
    int m_nResult = wxID_CANCEL;
    bool m_bEnded = false;
    static CDlgPgpPicker* s_pActive;
};

// Send time: enabled, day (0 every day, 1..7 Sunday..Saturday), hour, minute.
class CDlgPgpDLTime : public CDlgPgpPicker {
public:
    explicit CDlgPgpDLTime(wxWindow* parent = nullptr);

    int m_nEnabled = 0;
    int m_nDay = 0;
    int m_nHour = 0;
    int m_nMinute = 0;

    wxCheckBox* GetCheck() const { return m_pCheck; }
    wxChoice* GetDayList() const { return m_pDay; }
    wxChoice* GetHourList() const { return m_pHour; }
    wxChoice* GetMinuteList() const { return m_pMinute; }
    wxButton* GetOkButton() const { return m_pOk; }

protected:
    void InitPicker() override;
    void OnOK() override;

private:
    void EnableLists(bool enable);
    wxCheckBox* m_pCheck;
    wxChoice* m_pDay;
    wxChoice* m_pHour;
    wxChoice* m_pMinute;
    wxButton* m_pOk;
};

// Send interval: enabled, hours (1..4), minute; shows the next send and the
// day's sends from the device clock.
class CDlgPgpDLIntval : public CDlgPgpPicker {
public:
    explicit CDlgPgpDLIntval(wxWindow* parent = nullptr);

    int m_nEnabled = 0;
    int m_nHours = 1;
    int m_nMinute = 0;
    std::int64_t m_tmDevice = 0;        // device clock as last received
    std::int64_t m_tmPcAtReception = 0;  // PC time when it was received

    void UpdateNextSend();

    wxCheckBox* GetCheck() const { return m_pCheck; }
    wxChoice* GetHoursList() const { return m_pHours; }
    wxChoice* GetMinuteList() const { return m_pMinute; }
    wxStaticText* GetNextHour() const { return m_pNextHour; }
    wxTextCtrl* GetSendTimes() const { return m_pTimes; }
    wxButton* GetOkButton() const { return m_pOk; }

protected:
    void InitPicker() override;
    void OnOK() override;

private:
    void EnableControls(bool enable);
    void OnListChanged();
    wxCheckBox* m_pCheck;
    wxChoice* m_pHours;
    wxStaticText* m_pHoursLabel;
    wxStaticText* m_pNextLabel;
    wxStaticText* m_pNextHour;
    wxChoice* m_pMinute;
    wxStaticText* m_pMinuteLabel;
    wxStaticText* m_pTimesLabel;
    wxTextCtrl* m_pTimes;
    wxButton* m_pOk;
};
