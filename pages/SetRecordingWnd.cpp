/*
 * Builds the recording page from ordinary controls and keeps them and the page model in step. A
 * click writes a value into the model or calls one of its handlers, Collect copies the controls
 * into the model before a command runs, and Sync copies the model back when the view is told of a
 * change. CCommandPageWnd serves the commands behind such pages: boxes, the progress window,
 * timers and the reload of sibling pages found through the parent chain. The window must register
 * as command host only after all its controls exist, and it withdraws in its destructor.
 */
#include "pages/SetRecordingWnd.h"

#include <wx/button.h>
#include <wx/dateevt.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "pages/PageWndFactory.h"
#include "pages/SheetSettings.h"
#include "platform/StringIds.h"
#include "ui/AppFont.h"
#include "ui/EditHeight.h"
#include "ui/MessageBox.h"
#include "ui/ProgressBox.h"
#include "ui/WxText.h"

namespace {

// Walks the whole tree, because a font set on a parent does not reach children that exist already.
// Does nothing while the application font is not set up.
void SetFontDeep(wxWindow* w) {
    if (!g_fontApp.IsOk()) return;
    w->SetFont(g_fontApp);
    for (wxWindow* child : w->GetChildren()) SetFontDeep(child);
}

}  // namespace

// ---- CCommandPageWnd ----

CCommandPageWnd::CCommandPageWnd(wxWindow* parent, CSettingsPageModel& model) : CSettingsPageWnd(parent, model) {}

// The timer handlers hold a bare this, so the timers must end with the window. The progress box is
// held by a plain pointer and needs its own Destroy.
CCommandPageWnd::~CCommandPageWnd() {
    for (auto& [id, t] : m_timers) t->Stop();
    if (m_pProgress) m_pProgress->Destroy();
}

// Clear(true) deletes the old sizer's contents, windows included. The page's new controls survive
// it because they are not in that sizer yet. The frame's constructor set the font before these
// controls were made, so it is set again here.
void CCommandPageWnd::SetPageSizer(wxSizer* sizer) {
    GetSizer()->Clear(true);
    GetSizer()->Add(sizer, 1, wxEXPAND | wxALL, 6);
    SetFontDeep(this);
    Layout();
}

void CCommandPageWnd::ShowMessage(std::u16string_view text, MessageIcon icon) {
    // Icons other than Information and Error come out as a warning.
    const long style = icon == MessageIcon::Information ? wxICON_INFORMATION
                       : icon == MessageIcon::Error     ? wxICON_ERROR
                                                        : wxICON_WARNING;
    QuboMessageBox(text, wxOK | style, this);
}

// An answer other than Yes, whatever it is, counts as no.
bool CCommandPageWnd::AskYesNo(std::u16string_view text) {
    return QuboMessageBox(text, wxYES_NO | wxICON_QUESTION, this) == wxYES;
}

// The box is made at the first call and only hidden by HideProgress, so later calls reuse it with
// a new text. It is centred each time because the page may have moved since.
void CCommandPageWnd::ShowProgress(std::u16string_view text) {
    if (!m_pProgress) {
        m_pProgress = new CDspMessage;
        m_pProgress->Create(wxGetTopLevelParent(this), this);
    }
    m_pProgress->CentreOn(this);
    m_pProgress->SetMessage(text);
    m_pProgress->Show();
}

void CCommandPageWnd::HideProgress() {
    if (m_pProgress) m_pProgress->Hide();
}

// The sheet is not handed to the page, so it is looked for among the parents. The result is null
// when no parent is a CSheetSettings, and the reload methods then do nothing.
CSettingsPageSet* CCommandPageWnd::FindPageSet(int transport) {
    for (wxWindow* w = GetParent(); w; w = w->GetParent())
        if (auto* tree = dynamic_cast<CSheetSettings*>(w)) return &tree->Pages(transport);
    return nullptr;
}

void CCommandPageWnd::ReloadAlarmPage(int transport) {
    CSettingsPageSet* set = FindPageSet(transport);
    if (!set) return;
    CSettingsPageModel& alarm = set->Page(PAGE_ALARM);
    // The values are read again in any case, but the grid is rebuilt only if m_nShown is not zero.
    alarm.LoadFromDoc();
    if (alarm.m_nShown) alarm.BuildGrid();
}

void CCommandPageWnd::ReloadDspList(int transport, int parts) {
    if (CSettingsPageSet* set = FindPageSet(transport)) set->ReloadDspList(parts);
}

void CCommandPageWnd::StartTimer(int id, int ms) {
    // The lookup creates an empty entry for a new id. The handler is bound only then, so starting
    // the same id again does not make OnPageTimer run twice per tick.
    auto& t = m_timers[id];
    if (!t) {
        t = std::make_unique<wxTimer>();
        t->Bind(wxEVT_TIMER, [this, id](wxTimerEvent&) { OnPageTimer(id); });
    }
    // Without a one-shot flag the timer repeats until StopTimer. Starting a running timer restarts
    // it with the new interval.
    t->Start(ms);
}

void CCommandPageWnd::StopTimer(int id) {
    // The timer is stopped but stays in the map: OnPageTimer may stop its own timer, and erasing
    // it would destroy the handler while it runs. An id that was never started is ignored.
    if (auto it = m_timers.find(id); it != m_timers.end()) it->second->Stop();
}

// ---- CSetRecordingWnd ----

wxSizer* CSetRecordingWnd::MakeChannel(wxWindow* parent, int ch, int firstId) {
    // Ch.1: check 1050, radios 1051/1052, edits 1053-1056, labels 1091/1092;
    // Ch.2: 1057, 1058/1059, 1060-1063, 1093/1094.
    auto* box = new wxStaticBoxSizer(wxVERTICAL, parent, ResText(ch == 0 ? IDS_LBL_ADJUST_CH1 : IDS_LBL_ADJUST_CH2));
    // The controls are children of the static box itself, not of the page.
    wxWindow* p = box->GetStaticBox();
    ChannelCtl& c = m_ch[static_cast<size_t>(ch)];
    c.adjust = new wxCheckBox(p, firstId, ResText(IDS_LBL_ADJUST_CHANNEL));
    // wxRB_GROUP opens a group for this channel, and the second radio joins it.
    c.one = new wxRadioButton(p, firstId + 1, ResText(IDS_LBL_ADJUST_ONE_POINT), wxDefaultPosition, wxDefaultSize,
                              wxRB_GROUP);
    c.two = new wxRadioButton(p, firstId + 2, ResText(IDS_LBL_ADJUST_TWO_POINTS));
    // The ids run down the columns while edits runs along the rows: in channel 0, edits[1] (point
    // 1, after) gets 1055 and edits[2] (point 2, before) gets 1054.
    const int editIds[2][4] = {{1053, 1055, 1054, 1056}, {1060, 1062, 1061, 1063}};
    for (int i = 0; i < 4; ++i) {
        c.edits[static_cast<size_t>(i)] = new wxTextCtrl(p, editIds[ch][i]);
        if (g_fontApp.IsOk()) c.edits[static_cast<size_t>(i)]->SetFont(g_fontApp);
        PinEditHeight(c.edits[static_cast<size_t>(i)]);
    }
    c.before = new wxStaticText(p, ch == 0 ? 1091 : 1093, wxString());
    c.after = new wxStaticText(p, ch == 0 ? 1092 : 1094, wxString());
    auto* radios = new wxBoxSizer(wxHORIZONTAL);
    radios->Add(c.one, 0, wxRIGHT, 12);
    radios->Add(c.two);
    auto* grid = new wxFlexGridSizer(3, 4, 8);
    // The empty first cell moves the two headings over the edit columns, since column one holds
    // the point captions.
    grid->AddSpacer(0);
    grid->Add(c.before);
    grid->Add(c.after);
    grid->Add(new wxStaticText(p, wxID_ANY, ResText(IDS_LBL_POINT_1)), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(c.edits[0]);
    grid->Add(c.edits[1]);
    grid->Add(new wxStaticText(p, wxID_ANY, ResText(IDS_LBL_POINT_2)), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(c.edits[2]);
    grid->Add(c.edits[3]);
    box->Add(c.adjust, 0, wxALL, 4);
    box->Add(radios, 0, wxALL, 4);
    box->Add(grid, 0, wxALL, 4);

    AdjustChannelControls& m = m_rec.m_adjust[static_cast<size_t>(ch)];
    // m refers to the model's own element, so the captured reference stays good after this call as
    // long as the model lives. The new state is stored before the handler runs, so that the
    // handler sees it.
    c.adjust->Bind(wxEVT_CHECKBOX, [this, ch, &m](wxCommandEvent& e) {
        m.checked = e.IsChecked();
        ch == 0 ? m_rec.OnBnClickedAdjustCh1() : m_rec.OnBnClickedAdjustCh2();
    });
    c.one->Bind(wxEVT_RADIOBUTTON, [this, ch](wxCommandEvent&) {
        ch == 0 ? m_rec.OnBnClickedOnePointCh1() : m_rec.OnBnClickedOnePointCh2();
    });
    c.two->Bind(wxEVT_RADIOBUTTON, [this, ch](wxCommandEvent&) {
        ch == 0 ? m_rec.OnBnClickedTwoPointCh1() : m_rec.OnBnClickedTwoPointCh2();
    });
    // The order must match edits and the same array in Sync. Each handler keeps a copy of its
    // pointer, since this array goes when the call ends.
    std::u16string* texts[4] = {&m.before1, &m.after1, &m.before2, &m.after2};
    for (int i = 0; i < 4; ++i)
        c.edits[static_cast<size_t>(i)]->Bind(wxEVT_TEXT, [this, t = texts[i]](wxCommandEvent& e) {
            // Text events that arrive while Sync fills the controls are not the user's and must
            // not write back.
            if (!m_bSyncing) *t = ToU16String(e.GetString());
        });
    return box;
}

CSetRecordingWnd::CSetRecordingWnd(wxWindow* parent, CSetRecording& model)
    : CCommandPageWnd(parent, model), m_rec(model) {
    auto* top = new wxBoxSizer(wxVERTICAL);

    // Recording: interval, start, unit, the two buttons.
    auto* rec = new wxStaticBoxSizer(wxVERTICAL, this, ResText(IDS_LBL_RECORDING_BOX));
    wxWindow* rp = rec->GetStaticBox();
    m_pInterval = new wxChoice(rp, 1064);
    // Entries are added in the order of RecordingIntervals, so m_nIntervalSel is an index into
    // that list.
    for (const RecIntervalEntry& e : RecordingIntervals()) m_pInterval->Append(ToWxString(e.text));
    auto* row1 = new wxBoxSizer(wxHORIZONTAL);
    row1->Add(new wxStaticText(rp, wxID_ANY, ResText(IDS_LBL_RECORD_INTERVAL)), 0,
              wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    row1->Add(m_pInterval);
    m_pNow = new wxRadioButton(rp, 1082, ResText(IDS_LBL_START_NOW), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pReserved = new wxRadioButton(rp, 1083, ResText(IDS_LBL_START_RESERVED));
    m_pDate = new wxDatePickerCtrl(rp, 1085, wxDefaultDateTime, wxDefaultPosition, wxDefaultSize, wxDP_DROPDOWN);
    m_pTime = new wxTimePickerCtrl(rp, 1086, wxDefaultDateTime);
    auto* row2 = new wxBoxSizer(wxHORIZONTAL);
    row2->Add(m_pNow, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
    row2->Add(m_pReserved, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    row2->Add(m_pDate, 0, wxRIGHT, 4);
    row2->Add(m_pTime);
    m_pUnitLabel = new wxStaticText(rp, 1108, ResText(IDS_LBL_TEMP_UNIT));
    // A new group is opened here, or choosing a unit would clear the choice between starting now
    // and at a reserved time, as all four radios share one parent.
    m_pCelsius = new wxRadioButton(rp, 1071, ResText(IDS_LBL_CELSIUS), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pFahrenheit = new wxRadioButton(rp, 1072, ResText(IDS_LBL_FAHRENHEIT));
    auto* row3 = new wxBoxSizer(wxHORIZONTAL);
    row3->Add(m_pUnitLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    row3->Add(m_pCelsius, 0, wxRIGHT, 12);
    row3->Add(m_pFahrenheit);
    // The device clock is hidden unless the key chord brought it out.
    m_pClock = new wxTextCtrl(rp, 1079, wxString(), wxDefaultPosition, wxSize(FromDIP(200), -1), wxTE_READONLY);
    if (g_fontApp.IsOk()) m_pClock->SetFont(g_fontApp);
    PinEditHeight(m_pClock);
    m_pClock->Hide();
    // Sync enables and disables the four entries of m_buttons together.
    m_buttons[0] = new wxButton(rp, IDC_START_REC, ResText(IDS_BTN_START_RECORDING));
    m_buttons[1] = new wxButton(rp, IDC_STOP_REC, ResText(IDS_BTN_STOP_RECORDING));
    auto* row4 = new wxBoxSizer(wxHORIZONTAL);
    row4->Add(m_buttons[0], 0, wxRIGHT, 8);
    row4->Add(m_buttons[1]);
    for (wxSizer* s : {static_cast<wxSizer*>(row1), static_cast<wxSizer*>(row2), static_cast<wxSizer*>(row3)})
        rec->Add(s, 0, wxALL, 4);
    rec->Add(m_pClock, 0, wxALL, 4);
    rec->Add(row4, 0, wxALL, 4);

    // Adjustment.
    auto* adj = new wxStaticBoxSizer(wxVERTICAL, this, ResText(IDS_LBL_ADJUST_BOX));
    wxWindow* ap = adj->GetStaticBox();
    auto* chans = new wxBoxSizer(wxHORIZONTAL);
    chans->Add(MakeChannel(ap, 0, 1050), 0, wxRIGHT, 8);
    chans->Add(MakeChannel(ap, 1, 1057));
    m_buttons[2] = new wxButton(ap, IDC_SEND_ADJUST, ResText(IDS_BTN_SEND_SETTINGS));
    m_buttons[3] = new wxButton(ap, IDC_RESET_ADJUST, ResText(IDS_BTN_RESET_ADJUST));
    auto* adjButtons = new wxBoxSizer(wxHORIZONTAL);
    adjButtons->Add(m_buttons[2], 0, wxRIGHT, 8);
    adjButtons->Add(m_buttons[3]);
    adj->Add(chans, 0, wxALL, 4);
    adj->Add(adjButtons, 0, wxALL, 4);

    // Not part of m_buttons, so Sync leaves it enabled.
    auto* help = new wxButton(this, IDC_HELP, ResText(IDS_BTN_HELP));
    top->Add(rec, 0, wxEXPAND | wxBOTTOM, 6);
    top->Add(adj, 0, wxEXPAND | wxBOTTOM, 6);
    top->AddStretchSpacer(1);
    top->Add(help, 0);
    SetPageSizer(top);

    // Stored at once, because a Sync before the next command would otherwise put the old selection
    // back.
    m_pInterval->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) { m_rec.m_nIntervalSel = e.GetSelection(); });
    m_pNow->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_rec.OnBnClickedStartNow(); });
    m_pReserved->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_rec.OnBnClickedStartReserved(); });
    m_pDate->Bind(wxEVT_DATE_CHANGED, [this](wxDateEvent&) { Collect(); });
    m_pTime->Bind(wxEVT_TIME_CHANGED, [this](wxDateEvent&) { Collect(); });
    m_pCelsius->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_rec.m_bFahrenheit = false; });
    m_pFahrenheit->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_rec.m_bFahrenheit = true; });
    // Collect goes first so that the command works on what the controls show at the moment of the
    // click.
    m_buttons[0]->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Collect(); m_rec.OnBnClickedStartRec(); });
    m_buttons[1]->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Collect(); m_rec.OnBnClickedStopRec(); });
    m_buttons[2]->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Collect(); m_rec.OnBnClickedSendAdjust(); });
    m_buttons[3]->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Collect(); m_rec.OnBnClickedResetAdjust(); });
    help->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_rec.OnBnClickedHelp(); });

    // The sheet set the page up; the window shows it as it is, the clock as of now.
    m_rec.SetCommandHost(this);
    m_rec.ShowDeviceClock();
    // The frame's constructor ran only its own OnGridBuilt, since virtual calls there do not reach
    // this class. The first filling of the controls is therefore done here.
    Sync();
    // Each tick goes through OnPageTimer to the model's OnTimer.
    StartTimer(IDT_DEVICE_CLOCK, 1000);
}

void CSetRecordingWnd::Collect() {
    // With nothing chosen this is -1, which Sync later takes as "leave the list alone".
    m_rec.m_nIntervalSel = m_pInterval->GetSelection();
    m_rec.m_bReserved = m_pReserved->GetValue();
    const wxDateTime d = m_pDate->GetValue();
    const wxDateTime t = m_pTime->GetValue();
    // A picker without a valid value leaves the model's earlier date or time as it was.
    if (d.IsValid()) {
        m_rec.m_nPickYear = d.GetYear();
        // wxDateTime counts months from 0 and the model from 1: March is 2 there and 3 here. Sync
        // takes the 1 off again.
        m_rec.m_nPickMonth = static_cast<int>(d.GetMonth()) + 1;
        m_rec.m_nPickDay = d.GetDay();
    }
    if (t.IsValid()) {
        m_rec.m_nPickHour = t.GetHour();
        m_rec.m_nPickMinute = t.GetMinute();
        m_rec.m_nPickSecond = t.GetSecond();
    }
    m_rec.m_bFahrenheit = m_pFahrenheit->GetValue();
    for (size_t ch = 0; ch < 2; ++ch) {
        AdjustChannelControls& m = m_rec.m_adjust[ch];
        m.checked = m_ch[ch].adjust->GetValue();
        // 0 stands for neither radio being set.
        m.points = m_ch[ch].two->GetValue() ? 2 : m_ch[ch].one->GetValue() ? 1 : 0;
        m.before1 = ToU16String(m_ch[ch].edits[0]->GetValue());
        m.after1 = ToU16String(m_ch[ch].edits[1]->GetValue());
        m.before2 = ToU16String(m_ch[ch].edits[2]->GetValue());
        m.after2 = ToU16String(m_ch[ch].edits[3]->GetValue());
    }
}

void CSetRecordingWnd::Sync() {
    if (!m_pInterval) return;  // still in the frame's constructor
    // Must be set before the first control is touched and cleared after the last, so that the
    // edits' handlers ignore what happens in between.
    m_bSyncing = true;
    // A negative index keeps what the list shows.
    if (m_rec.m_nIntervalSel >= 0 && m_pInterval->GetSelection() != m_rec.m_nIntervalSel)
        m_pInterval->SetSelection(m_rec.m_nIntervalSel);
    m_pNow->SetValue(!m_rec.m_bReserved);
    m_pReserved->SetValue(m_rec.m_bReserved);
    // Fields that form no real date, such as day 31 of month 2, give an invalid value, and both
    // pickers then keep theirs.
    const wxDateTime pick(static_cast<wxDateTime::wxDateTime_t>(m_rec.m_nPickDay),
                          static_cast<wxDateTime::Month>(m_rec.m_nPickMonth - 1), m_rec.m_nPickYear,
                          static_cast<wxDateTime::wxDateTime_t>(m_rec.m_nPickHour),
                          static_cast<wxDateTime::wxDateTime_t>(m_rec.m_nPickMinute),
                          static_cast<wxDateTime::wxDateTime_t>(m_rec.m_nPickSecond));
    if (pick.IsValid()) {
        // Set only on a difference, so that a Sync does not disturb a picker the user is working
        // in.
        if (!m_pDate->GetValue().IsSameDate(pick)) m_pDate->SetValue(pick);
        if (!m_pTime->GetValue().IsSameTime(pick)) m_pTime->SetValue(pick);
    }
    m_pDate->Enable(m_rec.PickersEnabled());
    m_pTime->Enable(m_rec.PickersEnabled());
    m_pCelsius->SetValue(!m_rec.m_bFahrenheit);
    m_pFahrenheit->SetValue(m_rec.m_bFahrenheit);
    const bool unit = m_rec.UnitVisible();
    m_pUnitLabel->Show(unit);
    m_pCelsius->Show(unit);
    m_pFahrenheit->Show(unit);
    m_pClock->Show(m_rec.ClockVisible());
    const wxString clock = ToWxString(m_rec.m_strDeviceClock);
    // ChangeValue sends no text event, unlike SetValue. The comparison spares a selection in the
    // field when the text is the same.
    if (m_pClock->GetValue() != clock) m_pClock->ChangeValue(clock);
    for (size_t ch = 0; ch < 2; ++ch) {
        const AdjustChannelControls& m = m_rec.m_adjust[ch];
        ChannelCtl& c = m_ch[ch];
        const int n = static_cast<int>(ch);
        c.adjust->SetValue(m.checked);
        c.one->SetValue(m.points == 1);
        c.two->SetValue(m.points == 2);
        c.one->Enable(m_rec.AdjustRadiosEnabled(n));
        c.two->Enable(m_rec.AdjustRadiosEnabled(n));
        const std::u16string* texts[4] = {&m.before1, &m.after1, &m.before2, &m.after2};
        for (size_t i = 0; i < 4; ++i) {
            const wxString v = ToWxString(*texts[i]);
            // Typed text is already in the model through the edit's handler, so it compares equal
            // here and the cursor stays where it is.
            if (c.edits[i]->GetValue() != v) c.edits[i]->ChangeValue(v);
            // The first two edits belong to point 1 and the last two to point 2: i = 1 asks for
            // point 1, i = 2 for point 2.
            c.edits[i]->Enable(m_rec.AdjustEditEnabled(n, i < 2 ? 1 : 2));
        }
        c.before->SetLabel(ToWxString(m_rec.BeforeLabel(n)));
        c.after->SetLabel(ToWxString(m_rec.AfterLabel(n)));
    }
    // Both must agree: the view's idle state from EnableActions and the model's own flag.
    for (wxButton* b : m_buttons) b->Enable(m_bIdle && m_rec.m_bButtonsEnabled);
    m_bSyncing = false;
    // Controls may have appeared or gone and labels may have changed width, so the sizers place
    // everything anew.
    Layout();
}

// The state is kept in m_bIdle and not put straight on the buttons, because the next Sync would
// overwrite it.
void CSetRecordingWnd::EnableActions(bool enable) {
    m_bIdle = enable;
    Sync();
}

// A model of another type gets the plain frame, so the caller receives a window either way.
CSettingsPageWnd* CreateSetRecordingWnd(wxWindow* parent, CSettingsPageModel& model) {
    if (auto* rec = dynamic_cast<CSetRecording*>(&model)) return new CSetRecordingWnd(parent, *rec);
    return new CSettingsPageWnd(parent, model);
}
