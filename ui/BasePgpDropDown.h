#pragma once
// The drop-down item: holds an option's integer code and shows its text;
// the value changes only by choosing from the list.

#include "core/grid/DropDownOption.h"
#include "ui/BasePGCtrl.h"

class CBasePgpDropDown : public wxPGProperty, public CBasePgpAvail {
public:
    CBasePgpDropDown(const wxString& name, int value, const wxString& description);
    wxPGProperty* GetProperty() override { return this; }

    // The options, in list order; a text that is already listed is not listed again.
    void SetOptions(const DropDownOptions& options);
    const DropDownOptions& GetOptions() const { return m_options; }

    wxString ValueToString(wxVariant& value, int argFlags = 0) const override;
    bool StringToValue(wxVariant& variant, const wxString& text, int argFlags = 0) const override;
    bool IntToValue(wxVariant& variant, int number, int argFlags = 0) const override;
    int GetChoiceSelection() const override;
    const wxPGEditor* DoGetEditorClass() const override;
    wxPGCellRenderer* GetCellRenderer(int column) const override { return PgCellRenderer(this, column); }

protected:
    bool PassesTabWhenDisabled() const override { return true; }

private:
    DropDownOptions m_options;
};

class CBasePgpDropDown_Dd : public CBasePgpDropDown {
public:
    using CBasePgpDropDown::CBasePgpDropDown;
};
