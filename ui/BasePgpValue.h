#pragma once
// The value items of the settings grids: integer, text, masked password and
// the text with an enabling check box.

#include "ui/BasePGCtrl.h"

#include <wx/propgrid/props.h>

#include <string>
#include <string_view>

class CBasePgpInt : public wxIntProperty, public CBasePgpAvail {
public:
    CBasePgpInt(const wxString& name, int value, const wxString& description);
    wxPGProperty* GetProperty() override { return this; }

    // Takes any value, a text included: the item shows it as it is.
    void SetValue(const wxVariant& value);

    wxString ValueToString(wxVariant& value, int argFlags = 0) const override;
    // A whole int32 number becomes the value; other text is kept as text so
    // that the page can find it invalid.
    bool StringToValue(wxVariant& variant, const wxString& text, int argFlags = 0) const override;
    bool ValidateValue(wxVariant& value, wxPGValidationInfo& info) const override;
    // None: the toolkit's number validator would drop letters as they are
    // typed and answer an empty text with a box of its own; the page judges
    // every text and says what is wrong.
    wxValidator* DoGetValidator() const override { return nullptr; }
    wxPGCellRenderer* GetCellRenderer(int column) const override { return PgCellRenderer(this, column); }
};

class CBasePgpInt_Val : public CBasePgpInt {
public:
    using CBasePgpInt::CBasePgpInt;
};

class CBasePgpStr : public wxStringProperty, public CBasePgpAvail {
public:
    CBasePgpStr(const wxString& name, const wxString& value, const wxString& description);
    wxPGProperty* GetProperty() override { return this; }

    bool StringToValue(wxVariant& variant, const wxString& text, int argFlags = 0) const override;
    wxPGCellRenderer* GetCellRenderer(int column) const override { return PgCellRenderer(this, column); }
};

class CBasePgpStr_Str : public CBasePgpStr {
public:
    using CBasePgpStr::CBasePgpStr;
};

// Shows one '*' per character and never the password itself; its editor
// opens empty, and what is left in it becomes the value (empty included).
class CBasePgpStr_Passwd : public CBasePgpStr {
public:
    CBasePgpStr_Passwd(const wxString& name, const wxString& value, const wxString& description);

    wxString ValueToString(wxVariant& value, int argFlags = 0) const override;
    const wxPGEditor* DoGetEditorClass() const override;

    // The text typed in the open editor; empty when the item has none.
    wxString GetEditText() const;
};

// A text whose value counts only while the box in its value cell is checked.
class CBasePgpStr_Limit : public CBasePgpStr {
public:
    CBasePgpStr_Limit(const wxString& name, const wxString& description);

    int m_nCheck = 0;              // 1 checked
    std::u16string m_strText;      // the text the page last set, maybe the hint
    int* m_pnOutside = nullptr;    // the page's flag, written when the selection leaves

    // A non-empty text becomes the value and checks the box; an empty one
    // unchecks it and leaves the value.
    void SetLimitText(std::u16string_view text);

    wxRect GetCheckRect() const { return m_rectCheck; }
    void SetCheckRect(const wxRect& rect) { m_rectCheck = rect; }

    // A click in the box (the grid hit-tests it).
    void OnBoxClick(CBasePGCtrl& grid);
    void OnKillSelection();
    // Editing that begins other than by the box clears the hint text.
    void OnBeginEdit();
    bool InBoxClick() const { return m_bBoxClick; }

    const wxPGEditor* DoGetEditorClass() const override;
    wxPGCellRenderer* GetCellRenderer(int column) const override;

private:
    wxRect m_rectCheck;  // unscrolled grid coordinates, set at every draw
    bool m_bBoxClick = false;
};
