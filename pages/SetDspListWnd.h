#pragma once
// The settings overview's window: one read-only grid of eleven groups.

#include <map>

#include "core/pages/SetDspList.h"
#include "pages/SettingsPageWnd.h"

class CSetDspListWnd : public CSettingsPageWnd {
public:
    CSetDspListWnd(wxWindow* parent, CSetDspList& model);

    // The grid row of an item; null before the first read.
    wxPGProperty* RowOf(int id) const;

    void OnGridBuilt() override;
    void OnGridChanged() override;

private:
    CSetDspList& m_page;
    std::map<int, wxPGProperty*> m_rows;
};
