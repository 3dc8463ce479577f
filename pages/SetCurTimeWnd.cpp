/*
 * Runs the clock page: it shows the device's time, sends either the PC's time or a picked one, and
 * frames the time settings' grid with a send button of its own. A repeating timer refreshes the
 * clock label, while a one-shot timer, started and stopped through ICurTimeView, leads to the
 * model's OnFollowUpTick. Clicks go straight to the model, and the view's methods give it the wait
 * box, the pickers and the radio buttons to work with.
 */
#include "pages/SetCurTimeWnd.h"

#include <wx/sizer.h>
#include <wx/statbox.h>

#include "pages/PageWndFactory.h"
#include "platform/StringIds.h"
#include "ui/AppFont.h"
#include "ui/ProgressBox.h"
#include "ui/WxText.h"
#include "core/util/DateFormats.h"

namespace {

// Reaches only the children that exist at the time of the call, so it has to run after the last
// control is made.
void SetFontDeep(wxWindow* w) {
    if (!g_fontApp.IsOk()) return;
    w->SetFont(g_fontApp);
    for (wxWindow* child : w->GetChildren()) SetFontDeep(child);
}

}  // namespace

CSetCurTimeWnd::CSetCurTimeWnd(wxWindow* parent, CSetCurTime& model)
    : CSettingsPageWnd(parent, model), m_page(model), m_clockTimer(this, IDT_CLOCK), m_followUpTimer(this, IDT_FOLLOW_UP) {
    wxSizer* top = GetSizer();

    // The clock part.
    auto* clockBox = new wxStaticBoxSizer(wxVERTICAL, this, ResText(IDS_LBL_CLOCK_BOX));
    wxWindow* box = clockBox->GetStaticBox();
    auto* now = new wxBoxSizer(wxHORIZONTAL);
    now->Add(new wxStaticText(box, wxID_ANY, ResText(IDS_LBL_DEVICE_TIME)), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
    m_pClock = new wxStaticText(box, IDC_DEVICE_CLOCK, wxString());
    now->Add(m_pClock, 1, wxALIGN_CENTER_VERTICAL);
    clockBox->Add(now, 0, wxEXPAND | wxALL, 6);

    m_pPcTime = new wxRadioButton(box, IDC_PC_TIME, ResText(IDS_LBL_SET_PC_TIME), wxDefaultPosition, wxDefaultSize,
                                  wxRB_GROUP);
    m_pGivenTime = new wxRadioButton(box, IDC_GIVEN_TIME, ResText(IDS_LBL_SET_GIVEN_TIME));
    m_pDate = new wxDatePickerCtrl(box, IDC_DATE_PICKER);
    m_pTime = new wxTimePickerCtrl(box, IDC_TIME_PICKER);
    m_pSendTime = new wxButton(box, IDC_SEND_TIME, ResText(IDS_BTN_SEND_SETTINGS));
    clockBox->Add(m_pPcTime, 0, wxLEFT | wxRIGHT, 6);
    auto* given = new wxBoxSizer(wxHORIZONTAL);
    given->Add(m_pGivenTime, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    given->Add(m_pDate, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    given->Add(m_pTime, 0, wxALIGN_CENTER_VERTICAL);
    given->AddStretchSpacer(1);
    given->Add(m_pSendTime, 0, wxALIGN_CENTER_VERTICAL);
    clockBox->Add(given, 0, wxEXPAND | wxALL, 6);

    // The grid goes into its own frame, with the settings' send button below it.
    auto* settingsBox = new wxStaticBoxSizer(wxVERTICAL, this, ResText(IDS_LBL_TIME_SETTINGS_BOX));
    if (GridHolder()) {
        // The holder must leave the page's sizer before the frame's sizer can take it.
        top->Detach(GridHolder());
        settingsBox->Add(GridHolder(), 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 6);
    }
    m_pSendSettings = new wxButton(this, IDC_SEND_TIME_SETTINGS, ResText(IDS_BTN_SEND_SETTINGS));
    settingsBox->Add(m_pSendSettings, 0, wxALIGN_RIGHT | wxALL, 6);
    // The button is a sibling of the static box drawn around it, so it is raised above the box.
    m_pSendSettings->Raise();

    auto* help = new wxButton(this, IDC_HELP, ResText(IDS_BTN_HELP));
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(help, 0);
    bottom->AddStretchSpacer(1);

    top->Insert(0, clockBox, 0, wxEXPAND | wxALL, 6);
    top->Insert(1, settingsBox, 1, wxEXPAND | wxLEFT | wxRIGHT, 6);
    top->Add(bottom, 0, wxEXPAND | wxALL, 6);
    SetFontDeep(this);
    Layout();

    m_pPcTime->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { SelectPcTime(true); });
    m_pGivenTime->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { SelectPcTime(false); });
    m_pSendTime->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_page.OnBnClickedSendTime(CurrentChoice());
        // Shows the result at once instead of waiting up to a second for the next tick.
        RefreshClock();
    });
    m_pSendSettings->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_page.OnBnClickedSendSettings(); });
    help->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_page.OnBnClickedHelp(); });
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { RefreshClock(); }, IDT_CLOCK);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { m_page.OnFollowUpTick(); }, IDT_FOLLOW_UP);

    // The view is registered after the widgets exist, because the model's calls back use them.
    m_page.SetClockView(this);
    m_pPcTime->SetValue(true);
    // SetValue raises no radio event, so the pickers are disabled by hand.
    SelectPcTime(true);
    RefreshClock();
    m_page.ShowDeviceTime();
    m_clockTimer.Start(1000);
}

// Timers stop and the model forgets this view before the window goes, so neither calls into a
// half-destroyed object.
CSetCurTimeWnd::~CSetCurTimeWnd() {
    m_clockTimer.Stop();
    m_followUpTimer.Stop();
    m_page.SetClockView(nullptr);
    DestroyWaitBox();
}

// The pickers accept input only while the given time is chosen.
void CSetCurTimeWnd::SelectPcTime(bool pcTime) {
    m_pDate->Enable(!pcTime);
    m_pTime->Enable(!pcTime);
}

ClockChoice CSetCurTimeWnd::CurrentChoice() const {
    ClockChoice c;
    c.pcTime = m_pPcTime->GetValue();
    const wxDateTime d = m_pDate->GetValue();
    const wxDateTime t = m_pTime->GetValue();
    if (d.IsValid()) {
        c.year = d.GetYear();
        // wxDateTime counts months from 0 and ClockChoice from 1: March is 2 here and becomes 3.
        // An invalid date or time leaves the defaults of ClockChoice.
        c.month = static_cast<int>(d.GetMonth()) + 1;
        c.day = d.GetDay();
    }
    if (t.IsValid()) {
        c.hour = t.GetHour();
        c.minute = t.GetMinute();
        c.second = t.GetSecond();
    }
    return c;
}

void CSetCurTimeWnd::RefreshClock() {
    // The label is written only when the model reports that its text is to be updated.
    if (m_page.UpdateClockText()) m_pClock->SetLabel(ToWxString(m_page.ClockText()));
}

void CSetCurTimeWnd::EnableActions(bool enable) {
    m_pSendTime->Enable(enable);
    m_pSendSettings->Enable(enable);
}

void CSetCurTimeWnd::OnGridBuilt() {
    CSettingsPageWnd::OnGridBuilt();
    // A new read: the pickers start from the device's clock.
    m_page.ShowDeviceTime();
    RefreshClock();
}

// Starting it again while it runs restarts the wait.
void CSetCurTimeWnd::StartFollowUpTimer(int ms) { m_followUpTimer.StartOnce(ms); }

void CSetCurTimeWnd::StopFollowUpTimer() { m_followUpTimer.Stop(); }

void CSetCurTimeWnd::ShowWaitBox(std::u16string_view text) {
    // At most one wait box exists; a new text replaces the old box.
    DestroyWaitBox();
    m_pWaitBox = new CDspMessage();
    m_pWaitBox->Create(this, wxGetTopLevelParent(this));
    m_pWaitBox->SetMessage(text);
    m_pWaitBox->Show();
}

void CSetCurTimeWnd::DestroyWaitBox() {
    if (!m_pWaitBox) return;
    m_pWaitBox->Destroy();
    // Cleared so that a second call, such as the destructor's, does nothing.
    m_pWaitBox = nullptr;
}

void CSetCurTimeWnd::SetPickerTime(int64_t time) {
    // A time of 0, or one that cannot be split below, leaves the pickers as they are.
    if (!m_pDate || time == 0) return;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!SplitLocalTime(time, y, mo, d, h, mi, s)) return;
    // The month goes back to counting from 0, the reverse of CurrentChoice.
    const wxDateTime dt(static_cast<wxDateTime::wxDateTime_t>(d), static_cast<wxDateTime::Month>(mo - 1), y,
                        static_cast<wxDateTime::wxDateTime_t>(h), static_cast<wxDateTime::wxDateTime_t>(mi),
                        static_cast<wxDateTime::wxDateTime_t>(s));
    m_pDate->SetValue(dt);
    m_pTime->SetValue(dt);
}

void CSetCurTimeWnd::EnableRadios(bool enable) {
    m_pPcTime->Enable(enable);
    m_pGivenTime->Enable(enable);
}

// A model of another type gets the plain grid window instead of a bad cast.
CSettingsPageWnd* CreateSetCurTimeWnd(wxWindow* parent, CSettingsPageModel& model) {
    if (auto* page = dynamic_cast<CSetCurTime*>(&model)) return new CSetCurTimeWnd(parent, *page);
    return new CSettingsPageWnd(parent, model);
}
