/*
 * Runs small popup pickers in an event loop of their own and hands the choice back in public
 * members. The caller sets the anchor and the values, then calls DoModal, which has the derived
 * class fill its controls, places the window and loops until EndPicker. OK copies the controls
 * into the members before the loop ends; Escape, a close or a press elsewhere in the program ends
 * it as cancelled. One picker sets a day and time, the other an interval with a preview of the
 * sends.
 */
#include "ui/DlgPgpPicker.h"

#include "core/grid/PickerPlacement.h"
#include "core/grid/ScheduleItem.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "ui/AppFont.h"
#include "ui/WxText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/eventfilter.h>
#include <wx/modalhook.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <ctime>

namespace {

// Without a selection, or with a text that is not a whole number, the result is 0.
int NumberOf(const wxChoice* list) {
    long n = 0;
    return list->GetStringSelection().ToLong(&n) ? static_cast<int>(n) : 0;
}

// The entries are 0, 10, 20, 30, 40 and 50, so an entry's index is its minute divided by 10. Both
// InitPicker methods count on this.
void FillMinutes(wxChoice* list) {
    for (int m = 0; m <= 50; m += 10) list->Append(wxString::Format("%d", m));
}

// The second press of a double click arrives as a DCLICK event, not a DOWN, so both kinds count as
// a press.
bool IsMouseDown(wxEventType type) {
    return type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN ||
           type == wxEVT_AUX1_DOWN || type == wxEVT_AUX2_DOWN || type == wxEVT_LEFT_DCLICK ||
           type == wxEVT_RIGHT_DCLICK || type == wxEVT_MIDDLE_DCLICK;
}

}  // namespace

// Sees every event while a picker is open: a press on another window of ours
// closes the picker as cancelled and goes no further (the owner stays
// unusable while the picker is up); another of our windows coming to the
// front (a click on its title bar) or asked to close closes it too.
class CDlgPgpPicker::COutsideClickFilter : public wxEventFilter {
public:
    explicit COutsideClickFilter(CDlgPgpPicker* picker) : m_pPicker(picker) {}
    // Event_Processed swallows a press outside; every other event goes on with Event_Skip, even
    // when it has ended the picker. Several events may ask for the end, which EndPicker allows.
    int FilterEvent(wxEvent& event) override {
        const wxEventType type = event.GetEventType();
        if (IsMouseDown(type)) {
            auto* win = wxDynamicCast(event.GetEventObject(), wxWindow);
            // Controls inside the picker have it as their top-level parent, so presses on them
            // pass.
            if (win && wxGetTopLevelParent(win) != m_pPicker) {
                m_pPicker->EndPicker(wxID_CANCEL);
                return Event_Processed;
            }
        } else if (type == wxEVT_ACTIVATE && static_cast<wxActivateEvent&>(event).GetActive()) {
            auto* win = wxDynamicCast(event.GetEventObject(), wxWindow);
            if (win && win != m_pPicker && win->IsTopLevel()) m_pPicker->EndPicker(wxID_CANCEL);
        } else if (type == wxEVT_CLOSE_WINDOW) {
            // The close goes on; the window waits for the picker's loop to end.
            auto* win = wxDynamicCast(event.GetEventObject(), wxWindow);
            if (win && win != m_pPicker) m_pPicker->EndPicker(wxID_CANCEL);
        }
        return Event_Skip;
    }

private:
    CDlgPgpPicker* m_pPicker;
};

// Set while DoModal runs. The destructor clears it too, in case the picker is destroyed before
// DoModal has finished.
CDlgPgpPicker* CDlgPgpPicker::s_pActive = nullptr;

// Owned by the grid's top-level window: the grid may go while the picker is up.
CDlgPgpPicker::CDlgPgpPicker(wxWindow* parent, wxWindowID id)
    : wxDialog(wxGetTopLevelParent(parent), id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE) {
    if (g_fontApp.IsOk()) SetFont(g_fontApp);
    // The close is not skipped, so it ends the loop but does not destroy the window; the caller
    // can still read the members.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndPicker(wxID_CANCEL); });
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_ESCAPE) EndPicker(wxID_CANCEL);
        else e.Skip();
    });
    // OnOK must come first: once EndPicker has stopped the loop, DoModal returns and the caller
    // reads the members.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        OnOK();
        EndPicker(wxID_OK);
    }, wxID_OK);
}

CDlgPgpPicker::~CDlgPgpPicker() {
    // A filter is still here only if DoModal did not reach its end. It must leave the toolkit's
    // filter chain before it is deleted, as the chain holds a bare pointer to it.
    if (m_pFilter) {
        wxEvtHandler::RemoveFilter(m_pFilter);
        delete m_pFilter;
    }
    if (s_pActive == this) s_pActive = nullptr;
}

// Needs the final size, so DoModal calls it after Fit.
void CDlgPgpPicker::Place() {
    const wxSize size = GetSize();
    const PickerPoint at = PlacePicker(m_nAnchorX, m_nAnchorY, m_nPosMode, size.x, size.y);
    SetPosition(wxPoint(at.x, at.y));
}

int CDlgPgpPicker::DoModal() {
    // Counted with the modal dialogs, so that nothing deletes its owner meanwhile.
    WX_HOOK_MODAL_DIALOG();
    // The controls are filled now, not in the constructor, because the caller sets the members in
    // between. Layout and Fit follow, as the filled lists decide the width.
    InitPicker();
    Layout();
    Fit();
    Place();
    // Both are reset on each run, so a picker can be opened again.
    m_nResult = wxID_CANCEL;
    m_bEnded = false;
    s_pActive = this;
    m_pFilter = new COutsideClickFilter(this);
    wxEvtHandler::AddFilter(m_pFilter);
    Show();
    Raise();

    wxGUIEventLoop loop;
    m_pLoop = &loop;
    // Showing or raising the window may already have ended the picker. EndPicker then had no loop
    // to stop, and running this one would leave it waiting.
    if (!m_bEnded) loop.Run();
    m_pLoop = nullptr;

    wxEvtHandler::RemoveFilter(m_pFilter);
    delete m_pFilter;
    // Set to null so that the destructor does not remove and delete the filter a second time.
    m_pFilter = nullptr;
    s_pActive = nullptr;
    Hide();
    return m_nResult;
}

// The first result wins. After OK, a close or activation event that follows with wxID_CANCEL
// changes nothing, and DoModal still returns wxID_OK.
void CDlgPgpPicker::EndPicker(int result) {
    if (m_bEnded) return;
    m_bEnded = true;
    m_nResult = result;
    if (m_pLoop && m_pLoop->IsRunning()) m_pLoop->Exit();
}

// Send time -------------------------------------------------------------------

CDlgPgpDLTime::CDlgPgpDLTime(wxWindow* parent) : CDlgPgpPicker(parent, 319) {
    m_pCheck = new wxCheckBox(this, 1037, wxEmptyString);
    m_pDay = new wxChoice(this, 1038);
    m_pHour = new wxChoice(this, 1039);
    m_pMinute = new wxChoice(this, 1040);
    m_pOk = new wxButton(this, wxID_OK, ResText(IDS_OK), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    const int flags = wxALIGN_CENTER_VERTICAL | wxLEFT;
    row->Add(m_pCheck, 0, flags, 4);
    row->Add(m_pDay, 0, flags, 2);
    row->Add(m_pHour, 0, flags, 4);
    row->Add(new wxStaticText(this, wxID_ANY, ":"), 0, flags, 2);
    row->Add(m_pMinute, 0, flags, 2);
    row->Add(m_pOk, 0, flags | wxRIGHT, 4);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(row, 0, wxTOP | wxBOTTOM, 4);
    SetSizer(outer);

    m_pCheck->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { EnableLists(m_pCheck->IsChecked()); });
}

void CDlgPgpDLTime::EnableLists(bool enable) {
    m_pDay->Enable(enable);
    m_pHour->Enable(enable);
    m_pMinute->Enable(enable);
}

// The lists are emptied first, so reopening the picker does not double their entries. Day entry d
// takes the string IDS_DAY_EVERY + d, so those eight ids must be consecutive.
void CDlgPgpDLTime::InitPicker() {
    m_pDay->Clear();
    m_pHour->Clear();
    m_pMinute->Clear();
    for (std::uint32_t d = 0; d <= 7; ++d) m_pDay->Append(ResText(IDS_DAY_EVERY + d));
    for (int h = 0; h <= 23; ++h) m_pHour->Append(wxString::Format("%d", h));
    FillMinutes(m_pMinute);

    m_pCheck->SetValue(m_nEnabled == 1);
    EnableLists(m_nEnabled == 1);
    m_pDay->SetSelection(std::clamp(m_nDay, 0, 7));
    m_pHour->SetSelection(std::clamp(m_nHour, 0, 23));
    // Minutes are rounded down to a list entry: 37 gives index 3, shown as 30, and 75 gives 7,
    // held to 5, shown as 50.
    m_pMinute->SetSelection(std::clamp(m_nMinute / 10, 0, 5));
    m_pCheck->SetFocus();
}

// When switched off, the day, hour and minute keep their old values. A day text that is not
// recognised also counts as off.
void CDlgPgpDLTime::OnOK() {
    if (!m_pCheck->IsChecked()) {
        m_nEnabled = 0;
        return;
    }
    const int day = DayTextToIndex(ToU16String(m_pDay->GetStringSelection()));
    if (day < 0) {
        m_nEnabled = 0;
        return;
    }
    m_nEnabled = 1;
    m_nDay = day;
    m_nHour = NumberOf(m_pHour);
    m_nMinute = NumberOf(m_pMinute);
}

// Send interval ------------------------------------------------------------

CDlgPgpDLIntval::CDlgPgpDLIntval(wxWindow* parent) : CDlgPgpPicker(parent, 328) {
    m_pCheck = new wxCheckBox(this, 1041, wxEmptyString);
    m_pHours = new wxChoice(this, 1042);
    m_pHoursLabel = new wxStaticText(this, 1131, ResText(IDS_INTERVAL_HOURS));
    m_pNextLabel = new wxStaticText(this, 1114, ResText(IDS_NEXT_SEND));
    // Right aligned and without autoresize, so the label keeps its width and the minute list
    // beside it does not shift when the hour changes.
    m_pNextHour = new wxStaticText(this, 1113, "0" + ResText(IDS_HOUR_SUFFIX), wxDefaultPosition, wxDefaultSize,
                                   wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
    m_pMinute = new wxChoice(this, 1043);
    m_pMinuteLabel = new wxStaticText(this, 1115, ResText(IDS_MINUTE));
    m_pTimesLabel = new wxStaticText(this, 1132, ResText(IDS_SEND_TIMES));
    m_pTimes = new wxTextCtrl(this, 1128, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxTE_READONLY | wxTE_MULTILINE | wxTE_WORDWRAP | wxTE_NO_VSCROLL);
    m_pOk = new wxButton(this, wxID_OK, ResText(IDS_OK), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);

    const int flags = wxALIGN_CENTER_VERTICAL | wxLEFT;
    auto* first = new wxBoxSizer(wxHORIZONTAL);
    first->Add(m_pCheck, 0, flags, 4);
    first->Add(m_pHours, 0, flags, 2);
    first->Add(m_pHoursLabel, 0, flags, 4);
    first->AddStretchSpacer();
    first->Add(m_pOk, 0, flags | wxRIGHT, 4);

    // The hour of the next send beside the minute it is sent at.
    const wxSize hourSize = m_pNextHour->GetTextExtent("00" + ResText(IDS_HOUR_SUFFIX));
    m_pNextHour->SetMinSize(wxSize(hourSize.x + 4, -1));
    auto* second = new wxBoxSizer(wxHORIZONTAL);
    second->Add(m_pNextLabel, 0, flags, 4);
    second->Add(m_pNextHour, 0, flags, 6);
    second->Add(m_pMinute, 0, flags, 4);
    second->Add(m_pMinuteLabel, 0, flags | wxRIGHT, 4);

    const wxSize timesSize = m_pTimes->GetTextExtent("00:00 00:00 00:00 00:00 00:00 00:00 ");
    // Room for four lines of six times, 24 in all, which is one for each hour of a day.
    m_pTimes->SetMinSize(wxSize(timesSize.x + 12, timesSize.y * 4 + 10));
    auto* third = new wxBoxSizer(wxHORIZONTAL);
    third->Add(m_pTimesLabel, 0, wxALIGN_TOP | wxLEFT | wxTOP, 4);
    third->Add(m_pTimes, 1, wxEXPAND | wxLEFT | wxRIGHT, 4);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(first, 0, wxEXPAND | wxTOP, 4);
    outer->Add(second, 0, wxEXPAND | wxTOP, 4);
    outer->Add(third, 0, wxEXPAND | wxTOP | wxBOTTOM, 4);
    SetSizer(outer);

    // Ticking the box works out the next send again, since time has passed while it was off.
    m_pCheck->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        EnableControls(m_pCheck->IsChecked());
        if (m_pCheck->IsChecked()) UpdateNextSend();
    });
    m_pHours->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnListChanged(); });
    m_pMinute->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnListChanged(); });
}

void CDlgPgpDLIntval::EnableControls(bool enable) {
    for (wxWindow* w : {static_cast<wxWindow*>(m_pHours), static_cast<wxWindow*>(m_pMinute),
                        static_cast<wxWindow*>(m_pNextHour), static_cast<wxWindow*>(m_pNextLabel),
                        static_cast<wxWindow*>(m_pMinuteLabel), static_cast<wxWindow*>(m_pTimes),
                        static_cast<wxWindow*>(m_pHoursLabel), static_cast<wxWindow*>(m_pTimesLabel)})
        w->Enable(enable);
}

// The members follow the lists while the picker is open, because the preview is computed from
// them. They count as the user's choice only after DoModal has returned wxID_OK.
void CDlgPgpDLIntval::OnListChanged() {
    m_nHours = ClampIntervalHours(NumberOf(m_pHours));
    m_nMinute = NumberOf(m_pMinute);
    UpdateNextSend();
}

void CDlgPgpDLIntval::UpdateNextSend() {
    // The next send is found on the device's clock, not the PC's; the two reception times relate
    // one to the other.
    const std::int64_t device = DeviceTimeNow(std::time(nullptr), m_tmDevice, m_tmPcAtReception);
    const std::int64_t next = FindNextSendTime(device, m_nHours, m_nMinute);
    m_pNextHour->SetLabel(ToWxString(NextSendHourText(next)));
    // ChangeValue sets the text without sending a text event.
    m_pTimes->ChangeValue(ToWxString(BuildSendTimeList(m_nHours, m_nMinute)));
}

void CDlgPgpDLIntval::InitPicker() {
    // The hours are brought into 1..4 before they are used, as m_nHours - 1 is the list index
    // below.
    m_nHours = ClampIntervalHours(m_nHours);
    m_nMinute = std::clamp(m_nMinute, 0, 59);
    m_pHours->Clear();
    m_pMinute->Clear();
    // The entry texts must be plain numbers in four consecutive string ids, since NumberOf reads
    // the hours back from the text.
    for (std::uint32_t h = 0; h < 4; ++h) m_pHours->Append(ResText(IDS_HOURS_1 + h));
    FillMinutes(m_pMinute);
    m_pHours->SetSelection(m_nHours - 1);
    // A minute of 37 selects index 3, and the next line then takes 30 back into m_nMinute.
    m_pMinute->SetSelection(std::clamp(m_nMinute / 10, 0, 5));
    m_nMinute = NumberOf(m_pMinute);  // the next send shown is the one the lists say
    UpdateNextSend();

    m_pCheck->SetValue(m_nEnabled == 1);
    EnableControls(m_nEnabled == 1);
    m_pCheck->SetFocus();
}

// The lists are read again here, so the members are right even if no list event came. When off,
// hours and minute stay as they are.
void CDlgPgpDLIntval::OnOK() {
    if (!m_pCheck->IsChecked()) {
        m_nEnabled = 0;
        return;
    }
    m_nEnabled = 1;
    m_nHours = ClampIntervalHours(NumberOf(m_pHours));
    m_nMinute = NumberOf(m_pMinute);
}
