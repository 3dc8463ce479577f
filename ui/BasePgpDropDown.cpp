/*
 * Keeps an option's integer code as the property value and converts between code, text and list
 * row through m_options. SetOptions fills both the options and the grid's choices; the conversions
 * read one or the other, so the two must change together. A row number given to IntToValue becomes
 * the row's text first, then the code.
 */
#include "ui/BasePgpDropDown.h"

#include "ui/WxText.h"

#include <wx/propgrid/editors.h>

CBasePgpDropDown::CBasePgpDropDown(const wxString& name, int value, const wxString& description)
    : wxPGProperty(name, wxPG_LABEL) {
    SetHelpString(description);
    m_value = wxVariant(static_cast<long>(value));
}

void CBasePgpDropDown::SetOptions(const DropDownOptions& options) {
    // An open list would no longer match its texts.
    wxPropertyGrid* pg = GetGrid();
    if (pg && pg->GetSelection() == this) pg->ClearSelection(false);
    m_options = options;
    wxPGChoices choices;
    int index = 0;
    // Each choice carries its row number, counted from 0, and not the option's code; the code is
    // looked up from the text later.
    for (const std::u16string& text : DropDownListTexts(m_options)) choices.Add(ToWxString(text), index++);
    m_choices.Assign(choices);
    if (pg) pg->RefreshProperty(this);
}

wxString CBasePgpDropDown::ValueToString(wxVariant& value, int) const {
    if (value.GetType() != wxPG_VARIANT_TYPE_LONG) return wxEmptyString;
    return ToWxString(DropDownValueToText(m_options, static_cast<std::int32_t>(value.GetLong())));
}

bool CBasePgpDropDown::StringToValue(wxVariant& variant, const wxString& text, int) const {
    std::int32_t number = 0;
    // A text that gives no code leaves the variant as it was.
    if (!DropDownTextToValue(m_options, ToU16String(text), number)) return false;
    variant = wxVariant(static_cast<long>(number));
    return true;
}

bool CBasePgpDropDown::IntToValue(wxVariant& variant, int number, int argFlags) const {
    // The list offers each text once: its entry stands for the first option with that text.
    if (number < 0 || number >= static_cast<int>(m_choices.GetCount())) return false;
    return StringToValue(variant, m_choices.GetLabel(static_cast<unsigned int>(number)), argFlags);
}

int CBasePgpDropDown::GetChoiceSelection() const {
    // A value that is not an integer selects no row.
    if (m_value.GetType() != wxPG_VARIANT_TYPE_LONG) return -1;
    return DropDownValueToListIndex(m_options, static_cast<std::int32_t>(m_value.GetLong()));
}

const wxPGEditor* CBasePgpDropDown::DoGetEditorClass() const { return wxPGEditor_Choice; }
