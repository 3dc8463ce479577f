/*
 * Implements the integer, text, password and limit items, with the editors and the renderer that
 * the last two need. An entry passes through StringToValue, where PgEntryIsJudged decides from the
 * difference and the change mark whether it goes on; the integer item keeps unreadable input as a
 * string so the page can judge it. The limit item has its state in m_nCheck and m_strText: its
 * renderer draws the box and records where it is, a click there toggles the state and reopens the
 * editor, and losing the selection reports the state to the page.
 */
#include "ui/BasePgpValue.h"

#include "core/grid/LimitItem.h"
#include "core/grid/PgItemStyle.h"
#include "ui/WxText.h"

#include <wx/dc.h>
#include <wx/propgrid/editors.h>
#include <wx/renderer.h>
#include <wx/textctrl.h>

#include <charconv>
#include <cstdint>

namespace {

// Opens empty and counts as edited, so that leaving it empty empties the value.
class CPasswdEditor : public wxPGTextCtrlEditor {
public:
    wxString GetName() const override { return wxS("QuboPasswd"); }
    wxPGWindowList CreateControls(wxPropertyGrid* pg, wxPGProperty* property, const wxPoint& pos,
                                  const wxSize& size) const override {
        wxPGWindowList windows = wxPGTextCtrlEditor::CreateControls(pg, property, pos, size);
        auto* edit = wxDynamicCast(windows.m_primary, wxTextCtrl);
        if (edit) {
            // ChangeValue sends no text event, so emptying the field does not itself count as
            // typing.
            edit->ChangeValue(wxEmptyString);
            // The grid clears its modified flag after creating the editor.
            pg->CallAfter([pg, property, edit] {
                // By the time this runs the selection may have moved on; the captured item and
                // editor are only compared, never used.
                if (pg->GetSelection() == property && pg->GetEditorControl() == edit) pg->EditorsValueWasModified();
            });
        }
        return windows;
    }
};

// Keeps clear of the check box; read-only and hidden while it is unchecked.
class CLimitEditor : public wxPGTextCtrlEditor {
public:
    wxString GetName() const override { return wxS("QuboLimit"); }
    wxPGWindowList CreateControls(wxPropertyGrid* pg, wxPGProperty* property, const wxPoint& pos,
                                  const wxSize& size) const override {
        auto* limit = static_cast<CBasePgpStr_Limit*>(property);
        // A click on the box reopens the editor through ReselectProperty; the hint is left alone
        // then, as ToggleLimitBox has just set the state.
        if (!limit->InBoxClick()) limit->OnBeginEdit();
        // With a row height of 20 the editor starts 20 pixels further right, and a 150 pixel cell
        // leaves it 130. It never gets narrower than 10.
        const int shift = pg->GetRowHeight();  // the box is row height - 2 wide
        wxPGWindowList windows = wxPGTextCtrlEditor::CreateControls(
            pg, property, wxPoint(pos.x + shift, pos.y), wxSize(std::max(size.x - shift, 10), size.y));
        auto* edit = wxDynamicCast(windows.m_primary, wxTextCtrl);
        if (edit && limit->m_nCheck != 1) {
            edit->SetEditable(false);
            // The grid shows its editor after creating it.
            pg->CallAfter([pg, property, edit] {
                // Hidden only if this same editor is still open on this item; a later editor may
                // belong to a checked box.
                if (pg->GetSelection() == property && pg->GetEditorControl() == edit) edit->Hide();
            });
        }
        return windows;
    }
};

// Draws the box, then the value beside it in the item's style; also while
// the editor is open, which covers only the text.
class CLimitRenderer : public CPgValueRenderer {
public:
    bool Render(wxDC& dc, const wxRect& rect, const wxPropertyGrid* pg, wxPGProperty* property, int column,
                int item, int flags) const override {
        auto* limit = dynamic_cast<CBasePgpStr_Limit*>(property);
        if (!limit || column != 1 || (flags & ChoicePopup))
            return CPgValueRenderer::Render(dc, rect, pg, property, column, item, flags);
        // GetRight and GetBottom name the last pixel inside, while PgRect ends one past it: a cell
        // at 100 that is 50 wide has GetRight 149 and so right 150.
        const PgRect cell{rect.GetLeft(), rect.GetTop(), rect.GetRight() + 1, rect.GetBottom() + 1};
        const PgRect box = LimitCheckBoxRect(cell);
        const PgRect text = LimitTextRect(cell);
        const wxRect boxRect(box.left, box.top, box.right - box.left, box.bottom - box.top);
        // Each paint stores the box's place in the item, since the renderer is shared. The grid's
        // click handling tests against this rectangle, so it must be the one drawn.
        limit->SetCheckRect(boxRect);

        dc.SetPen(wxPen(pg->GetCellBackgroundColour()));
        dc.SetBrush(wxBrush(pg->GetCellBackgroundColour()));
        // The base renderer is given only the text part, so the strip holding the box is cleared
        // here.
        dc.DrawRectangle(rect.GetLeft(), rect.GetTop(), text.left - rect.GetLeft(), rect.GetHeight());
        const bool drew = CPgValueRenderer::Render(
            dc, wxRect(text.left, text.top, text.right - text.left, text.bottom - text.top), pg, property, column,
            item, flags);
        wxRendererNative::Get().DrawCheckBox(const_cast<wxPropertyGrid*>(pg), dc, boxRect,
                                             limit->m_nCheck == 1 ? static_cast<int>(wxCONTROL_CHECKED) : 0);
        return drew;
    }
};

template <class Editor>
const wxPGEditor* RegisteredEditor() {
    // The static belongs to one template instance, so each editor class is registered once, at its
    // first use.
    static wxPGEditor* editor = wxPropertyGrid::RegisterEditorClass(new Editor);
    return editor;
}

}  // namespace

// Integer item -----------------------------------------------------------

CBasePgpInt::CBasePgpInt(const wxString& name, int value, const wxString& description)
    : wxIntProperty(name, wxPG_LABEL, value) {
    SetHelpString(description);
}

void CBasePgpInt::SetValue(const wxVariant& value) {
    // Assigned directly so that a string can take the place of a number; the base call then does
    // the grid's part.
    m_value = value;
    wxPGProperty::SetValue(value);
}

wxString CBasePgpInt::ValueToString(wxVariant& value, int argFlags) const {
    // Rejected input is shown again just as it was typed.
    if (value.GetType() == wxPG_VARIANT_TYPE_STRING) return value.GetString();
    return wxIntProperty::ValueToString(value, argFlags);
}

bool CBasePgpInt::StringToValue(wxVariant& variant, const wxString& text, int) const {
    const std::string s = text.ToStdString();
    std::int32_t n = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    wxVariant next;
    // The whole text must be a number in the 32-bit range: "12" becomes 12, while "12a", "+5", "
    // 5", "3000000000" and an empty text stay strings.
    if (!s.empty() && ec == std::errc() && end == s.data() + s.size()) {
        next = wxVariant(static_cast<long>(n));
    } else {
        next = wxVariant(text);
    }
    // Going from a number to a text, or back, counts as a difference by type alone.
    const bool differs = next.GetType() != variant.GetType() || next != variant;
    // Returning false leaves the variant untouched. The mark is passed along because an entry
    // equal to the present value may still need judging.
    if (!PgEntryIsJudged(differs, m_nChangeMark)) return false;
    variant = next;
    return true;
}

bool CBasePgpInt::ValidateValue(wxVariant& value, wxPGValidationInfo& info) const {
    if (value.GetType() == wxPG_VARIANT_TYPE_STRING) return true;  // the page judges text
    return wxIntProperty::ValidateValue(value, info);
}

// Text items ---------------------------------------------------------------

CBasePgpStr::CBasePgpStr(const wxString& name, const wxString& value, const wxString& description)
    : wxStringProperty(name, wxPG_LABEL, value) {
    SetHelpString(description);
}

bool CBasePgpStr::StringToValue(wxVariant& variant, const wxString& text, int argFlags) const {
    const bool differs = wxStringProperty::StringToValue(variant, text, argFlags);
    if (!PgEntryIsJudged(differs, m_nChangeMark)) return false;
    // The base may have found no difference and left the variant alone, so the text is put in for
    // an entry judged regardless.
    variant = text;
    return true;
}

CBasePgpStr_Passwd::CBasePgpStr_Passwd(const wxString& name, const wxString& value, const wxString& description)
    : CBasePgpStr(name, value, description) {
    // What the "Password" attribute sets, without asking for an editor that
    // cannot exist before the item is in a grid.
    m_flags |= wxPG_PROP_PASSWORD;
}

wxString CBasePgpStr_Passwd::ValueToString(wxVariant& value, int argFlags) const {
    // The text for editing is empty, so the stored password never reaches the field; for display
    // "abcd" gives four stars.
    if (argFlags & wxPG_EDITABLE_VALUE) return wxEmptyString;
    return wxString(wxUniChar('*'), value.GetString().length());
}

const wxPGEditor* CBasePgpStr_Passwd::DoGetEditorClass() const { return RegisteredEditor<CPasswdEditor>(); }

// An empty result means either that nothing is typed or that no editor is open on this item;
// callers cannot tell which.
wxString CBasePgpStr_Passwd::GetEditText() const {
    wxPropertyGrid* pg = GetGrid();
    if (!pg || pg->GetSelection() != this) return wxEmptyString;
    wxTextCtrl* edit = pg->GetEditorTextCtrl();
    return edit ? edit->GetValue() : wxString();
}

// Limit item ----------------------------------------------------------------

CBasePgpStr_Limit::CBasePgpStr_Limit(const wxString& name, const wxString& description)
    : CBasePgpStr(name, wxEmptyString, description) {}

void CBasePgpStr_Limit::SetLimitText(std::u16string_view text) {
    LimitItemState state{m_nCheck, m_strText};
    const bool takeValue = ::SetLimitText(state, text);
    m_nCheck = state.check;
    m_strText = state.text;
    // The grid's value follows only when the state function says so; the check and m_strText are
    // taken over either way, hence the repaint below.
    if (takeValue) wxPGProperty::SetValue(wxVariant(ToWxString(text)));
    if (wxPropertyGrid* pg = GetGrid()) pg->RefreshProperty(this);
}

void CBasePgpStr_Limit::OnBoxClick(CBasePGCtrl& grid) {
    LimitItemState state{m_nCheck, m_strText};
    const bool openEditor = ToggleLimitBox(state);
    m_nCheck = state.check;
    // The editor is made again: editable when checked, read-only when not.
    m_bBoxClick = true;
    // CreateControls runs inside this call and reads both m_nCheck and the flag, so the new check
    // must be stored and the flag raised beforehand.
    grid.ReselectProperty(this, openEditor);
    m_bBoxClick = false;
    grid.RefreshProperty(this);
}

void CBasePgpStr_Limit::OnKillSelection() {
    // Any check other than 1 is reported as 0. The target belongs to the page and must still exist
    // whenever the selection leaves.
    if (m_pnOutside) *m_pnOutside = m_nCheck == 1 ? 1 : 0;
}

void CBasePgpStr_Limit::OnBeginEdit() {
    LimitItemState state{m_nCheck, m_strText};
    // Without a hint to clear, the value stays and the editor opens on it.
    if (!ClearLimitHint(state)) return;
    m_strText = state.text;
    wxPGProperty::SetValue(wxVariant(wxString()), nullptr, 0);
}

const wxPGEditor* CBasePgpStr_Limit::DoGetEditorClass() const { return RegisteredEditor<CLimitEditor>(); }

wxPGCellRenderer* CBasePgpStr_Limit::GetCellRenderer(int column) const {
    // One renderer serves all limit items; what differs between them, such as the box rectangle,
    // is kept in the item.
    static CLimitRenderer renderer;
    if (column == 1) return &renderer;
    return CBasePgpStr::GetCellRenderer(column);
}
