#pragma once
// The windows of the recording and send-test pages: ordinary controls over
// their page models. CCommandPageWnd is what both need of the view for the
// commands they send themselves: boxes, questions, the progress box, the
// reloads of sibling pages and the page timers.

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>
#include <wx/timer.h>

#include <array>
#include <map>
#include <memory>

#include "core/pages/SetRecording.h"
#include "pages/SettingsPageWnd.h"

class CDspMessage;
class CSettingsPageSet;

class CCommandPageWnd : public CSettingsPageWnd, public IPageCommandHost {
public:
    CCommandPageWnd(wxWindow* parent, CSettingsPageModel& model);
    ~CCommandPageWnd() override;

    // ---- IPageCommandHost ----
    void ShowMessage(std::u16string_view text, MessageIcon icon) override;
    bool AskYesNo(std::u16string_view text) override;
    void ShowProgress(std::u16string_view text) override;
    void HideProgress() override;
    void ReloadAlarmPage(int transport) override;
    void ReloadDspList(int transport, int parts) override;
    void StartTimer(int id, int ms) override;
    void StopTimer(int id) override;

protected:
    // A page timer fired.
    virtual void OnPageTimer(int id) = 0;
    // Replaces the frame's empty panel with the page's own sizer.
    void SetPageSizer(wxSizer* sizer);

private:
    CSettingsPageSet* FindPageSet(int transport);

    std::map<int, std::unique_ptr<wxTimer>> m_timers;
    CDspMessage* m_pProgress = nullptr;
};

inline constexpr int IDC_START_REC = 1045;
inline constexpr int IDC_STOP_REC = 1046;
inline constexpr int IDC_SEND_ADJUST = 1049;
inline constexpr int IDC_RESET_ADJUST = 1065;

class CSetRecordingWnd : public CCommandPageWnd {
public:
    CSetRecordingWnd(wxWindow* parent, CSetRecording& model);
    ~CSetRecordingWnd() override { m_rec.SetCommandHost(nullptr); }

    void EnableActions(bool enable) override;
    void OnGridBuilt() override { Sync(); }
    void OnGridChanged() override { Sync(); }

    // For the tests: the controls by their template ids.
    wxWindow* Control(int id) { return FindWindow(id); }

protected:
    void OnPageTimer(int id) override { m_rec.OnTimer(id); }

private:
    struct ChannelCtl {
        wxCheckBox* adjust = nullptr;
        wxRadioButton* one = nullptr;
        wxRadioButton* two = nullptr;
        std::array<wxTextCtrl*, 4> edits{};  // point 1 before, after; point 2 before, after
        wxStaticText* before = nullptr;
        wxStaticText* after = nullptr;
    };
    // The model's state into the controls.
    void Sync();
    // What the user set, into the model (before a command runs).
    void Collect();
    wxSizer* MakeChannel(wxWindow* parent, int ch, int firstId);

    CSetRecording& m_rec;
    bool m_bIdle = true;
    bool m_bSyncing = false;
    wxChoice* m_pInterval = nullptr;
    wxRadioButton* m_pNow = nullptr;
    wxRadioButton* m_pReserved = nullptr;
    wxDatePickerCtrl* m_pDate = nullptr;
    wxTimePickerCtrl* m_pTime = nullptr;
    wxStaticText* m_pUnitLabel = nullptr;
    wxRadioButton* m_pCelsius = nullptr;
    wxRadioButton* m_pFahrenheit = nullptr;
    wxTextCtrl* m_pClock = nullptr;
    std::array<wxButton*, 4> m_buttons{};
    std::array<ChannelCtl, 2> m_ch;
};
