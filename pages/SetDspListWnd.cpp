/*
 * Shows the display list page as read-only rows under category headings. OnGridBuilt makes the
 * rows from the fixed groups and the page's items, then leaves captions, values and visibility to
 * OnGridChanged, which can also run alone later.
 */
#include "pages/SetDspListWnd.h"

#include "pages/PageWndFactory.h"
#include "platform/StringTable.h"
#include "ui/BasePgpValue.h"
#include "ui/WxText.h"

CSetDspListWnd::CSetDspListWnd(wxWindow* parent, CSetDspList& model) : CSettingsPageWnd(parent, model), m_page(model) {
    // The base constructor cannot reach this override, so the rows are built here.
    OnGridBuilt();
}

wxPGProperty* CSetDspListWnd::RowOf(int id) const {
    auto it = m_rows.find(id);
    return it == m_rows.end() ? nullptr : it->second;
}

void CSetDspListWnd::OnGridBuilt() {
    CBasePGCtrl* grid = Grid();
    if (!grid) return;
    grid->Clear();
    // Clear has deleted the rows these pointers refer to.
    m_rows.clear();
    // Without items the grid stays empty, headings included.
    if (!m_page.Items().empty()) {
        for (const CSetDspList::Group& g : CSetDspList::Groups()) {
            wxPGProperty* cat = grid->Append(new wxPropertyCategory(ToWxString(LoadResString(g.captionId))));
            for (int id : g.rows) {
                const CPageItem* item = m_page.FindItem(id);
                // A group may list an id the page does not have; it gets no row.
                if (!item) continue;
                // Unique names: several rows share a caption ("ユーザID").
                auto* row = new CBasePgpStr_Str(ToWxString(item->m_strCaption), wxString(), wxString());
                row->SetName(wxString::Format("row%d", id));
                grid->AppendIn(cat, row);
                row->ChangeFlag(wxPG_PROP_READONLY, true);
                m_rows[id] = row;
            }
        }
    }
    OnGridChanged();
}

void CSetDspListWnd::OnGridChanged() {
    CBasePGCtrl* grid = Grid();
    if (!grid) return;
    for (const CPageItem& item : m_page.Items()) {
        wxPGProperty* row = RowOf(item.m_nId);
        if (!row) continue;
        row->SetLabel(ToWxString(item.m_strCaption));
        // Only text values are written; any other kind leaves the row's value unchanged.
        if (const auto* text = std::get_if<std::u16string>(&item.m_value)) row->SetValue(ToWxString(*text));
        row->Hide(!item.m_bVisible);
    }
    grid->Refresh();
}

CSettingsPageWnd* CreateSetDspListWnd(wxWindow* parent, CSettingsPageModel& model) {
    if (auto* page = dynamic_cast<CSetDspList*>(&model)) return new CSetDspListWnd(parent, *page);
    return new CSettingsPageWnd(parent, model);
}
