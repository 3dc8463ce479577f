/*
 * Shows a send schedule as read-only text that changes through a modal picker. A press of the
 * editor's button reaches OnEvent, which defers OnClickButton; that fills a picker from the item's
 * members and current text, runs it through RunPicker and hands an accepted result to
 * TakePickedText. The item can be freed while the picker is open, so the destructor and RunPicker
 * share m_pGone and m_pPicker to end the picker and stop the caller.
 */
#include "ui/BasePgpSchedule.h"

#include "ui/DlgPgpPicker.h"
#include "ui/WxText.h"

#include <wx/button.h>
#include <wx/propgrid/editors.h>
#include <wx/textctrl.h>

namespace {

// A read-only text with a drop-down button.
class CScheduleEditor : public wxPGTextCtrlAndButtonEditor {
public:
    wxString GetName() const override { return wxS("QuboSchedule"); }
    wxPGWindowList CreateControls(wxPropertyGrid* pg, wxPGProperty* property, const wxPoint& pos,
                                  const wxSize& size) const override {
        wxPGWindowList windows = wxPGTextCtrlAndButtonEditor::CreateControls(pg, property, pos, size);
        if (auto* edit = wxDynamicCast(windows.m_primary, wxTextCtrl)) edit->SetEditable(false);
        if (auto* button = wxDynamicCast(windows.m_secondary, wxButton)) button->SetLabel(wxString::FromUTF8("\xE2\x96\xBC"));
        return windows;
    }
};

}  // namespace

CBasePgpSchedule::CBasePgpSchedule(const wxString& name, const wxString& description)
    : wxPGProperty(name, wxPG_LABEL) {
    SetHelpString(description);
    m_value = wxVariant(wxString());
}

CBasePgpSchedule::~CBasePgpSchedule() {
    // Both pointers are set only while RunPicker waits in DoModal. The flag lives on RunPicker's
    // stack, so it can still be read there once this item is gone.
    if (m_pGone) *m_pGone = true;
    if (m_pPicker) m_pPicker->EndPicker(wxID_CANCEL);
}

int CBasePgpSchedule::RunPicker(CDlgPgpPicker& picker) {
    const wxPoint anchor = PickerAnchor();
    picker.m_nAnchorX = anchor.x;
    picker.m_nAnchorY = anchor.y;
    picker.m_nPosMode = 2;
    bool gone = false;
    m_pGone = &gone;
    m_pPicker = &picker;
    const int result = picker.DoModal();
    // The item's memory is gone here, so this return must come before the two members are reset.
    if (gone) return wxID_CANCEL;
    m_pGone = nullptr;
    m_pPicker = nullptr;
    return result;
}

void CBasePgpSchedule::TakePickedText(const wxString& text) {
    // Compared before SetValue, which would otherwise make the two texts equal and keep OnPicked
    // from running.
    const bool changed = text != GetValueAsString();
    SetValue(wxVariant(text));
    if (changed) OnPicked();
}

wxString CBasePgpSchedule::ValueToString(wxVariant& value, int) const {
    return value.GetType() == wxPG_VARIANT_TYPE_STRING ? value.GetString() : wxString();
}

bool CBasePgpSchedule::StringToValue(wxVariant&, const wxString&, int) const {
    return false;  // never typed: only the picker sets the value
}

const wxPGEditor* CBasePgpSchedule::DoGetEditorClass() const {
    static wxPGEditor* editor = wxPropertyGrid::RegisterEditorClass(new CScheduleEditor);
    return editor;
}

bool CBasePgpSchedule::OnEvent(wxPropertyGrid* pg, wxWindow*, wxEvent& event) {
    // The picker runs its own loop; it must not run inside the grid's own
    // handling of its editor, which the grid being rebuilt meanwhile would
    // leave holding freed items.
    if (pg->IsMainButtonEvent(event)) pg->CallAfter([this, life = std::weak_ptr<int>(m_life)] {
            // The weak pointer expires with the item, so a call still queued when the grid is
            // rebuilt does nothing.
            if (!life.expired()) OnClickButton();
        });
    return false;
}

wxPoint CBasePgpSchedule::PickerAnchor() const {
    wxPropertyGrid* pg = GetGrid();
    if (!pg) return wxDefaultPosition;
    wxRect r;
    wxWindow* button = pg->GetSelection() == this ? pg->GetEditorControlSecondary() : nullptr;
    if (button) {
        r = button->GetRect();
    } else {
        r = pg->GetPropertyRect(this, this);
        // The row's rectangle counts from the top of the scrolled content, the button's from the
        // visible client area; this brings the row to the latter.
        r.SetPosition(pg->CalcScrolledPosition(r.GetPosition()));
    }
    // A rectangle at 180, 40 that is 20 wide and 20 high gives the client point 200, 61.
    return pg->ClientToScreen(wxPoint(r.x + r.width, r.y + r.height + 1));
}

CBasePgpDLTime::CBasePgpDLTime(const wxString& name, const wxString& description)
    : CBasePgpSchedule(name, description) {}

void CBasePgpDLTime::OnClickButton() {
    SendTimeSchedule schedule{m_nEnabled, m_nDay, m_nHour, m_nMinute};
    // The members are the starting values, and what is read from the shown text goes over them.
    ReadSendTimeText(ToU16String(GetValueAsString()), schedule);

    CDlgPgpDLTime picker(GetGrid());
    picker.m_nEnabled = schedule.enabled;
    picker.m_nDay = schedule.day;
    picker.m_nHour = schedule.hour;
    picker.m_nMinute = schedule.minute;
    // Leaves before any member is touched, as the item may no longer exist.
    if (RunPicker(picker) != wxID_OK) return;

    m_nEnabled = picker.m_nEnabled;
    m_nDay = picker.m_nDay;
    m_nHour = picker.m_nHour;
    m_nMinute = picker.m_nMinute;
    // The members are stored first, so an OnPicked override already finds the new schedule in
    // them.
    TakePickedText(ToWxString(SendTimeText({m_nEnabled, m_nDay, m_nHour, m_nMinute})));
}

CBasePgpDLItval::CBasePgpDLItval(const wxString& name, const wxString& description)
    : CBasePgpSchedule(name, description) {}

void CBasePgpDLItval::OnClickButton() {
    SendIntervalSchedule schedule{m_nEnabled, m_nHours, m_nMinute};
    ReadSendIntervalText(ToU16String(GetValueAsString()), schedule);

    CDlgPgpDLIntval picker(GetGrid());
    picker.m_nEnabled = schedule.enabled;
    picker.m_nHours = schedule.hours;
    picker.m_nMinute = schedule.minute;
    picker.m_tmDevice = m_tmDevice;
    picker.m_tmPcAtReception = m_tmPcAtReception;
    if (RunPicker(picker) != wxID_OK) return;

    m_nEnabled = picker.m_nEnabled;
    // Clamped before the text is built, so that the text and the member show the same hours.
    m_nHours = ClampIntervalHours(picker.m_nHours);
    m_nMinute = picker.m_nMinute;
    TakePickedText(ToWxString(SendIntervalText({m_nEnabled, m_nHours, m_nMinute})));
}
