#include "pages/SetNetworkWnd.h"

#include <wx/odcombo.h>
#include <wx/propgrid/editors.h>

#include "pages/PageWndFactory.h"
#include "core/pages/SetNetwork.h"
#include "ui/WxText.h"

namespace {

// A list that cannot be typed into and hands the chosen text on as the
// value, where the plain choice editor would hand on its index.
class CTextChoiceEditor : public wxPGChoiceEditor {
public:
    wxString GetName() const override { return wxS("QuboTextChoice"); }
    bool GetValueFromControl(wxVariant& variant, wxPGProperty* property, wxWindow* ctrl) const override {
        auto* cb = wxDynamicCast(ctrl, wxOwnerDrawnComboBox);
        if (!cb) return false;
        const int index = cb->GetSelection();
        if (index < 0 || index >= static_cast<int>(property->GetChoices().GetCount())) return false;
        const wxString text = property->GetChoices().GetLabel(static_cast<unsigned>(index));
        if (variant.GetType() == wxPG_VARIANT_TYPE_STRING && variant.GetString() == text) return false;
        variant = wxVariant(text);
        return true;
    }
};

const wxPGEditor* TextChoiceEditor() {
    static wxPGEditor* editor = wxPropertyGrid::RegisterEditorClass(new CTextChoiceEditor);
    return editor;
}

}  // namespace

CSetNetworkWnd::CSetNetworkWnd(wxWindow* parent, CSettingsPageModel& model) : CSettingsPageWnd(parent, model) {
    SetUpSecurityItem();
}

void CSetNetworkWnd::OnGridBuilt() {
    CSettingsPageWnd::OnGridBuilt();
    SetUpSecurityItem();
}

void CSetNetworkWnd::SetUpSecurityItem() {
    wxPGProperty* p = PropertyOf(CSetNetwork::kSecurity);
    const CPageItem* item = Model().FindItem(CSetNetwork::kSecurity);
    if (!p || !item) return;
    wxPGChoices choices;
    for (const DropDownOption& o : item->m_options) choices.Add(ToWxString(o.text), o.value);
    p->SetChoices(choices);
    // Setting the choices empties the value; the mode read from the device
    // may be one that is not offered (WEP64, WEP128), shown as it is.
    if (const auto* text = std::get_if<std::u16string>(&item->m_value)) p->SetValue(wxVariant(ToWxString(*text)));
    p->SetEditor(TextChoiceEditor());
}

CSettingsPageWnd* CreateSetNetworkWnd(wxWindow* parent, CSettingsPageModel& model) {
    return new CSetNetworkWnd(parent, model);
}
