#pragma once
// The device search dialog: the devices that answer a LAN search, their web
// page in the browser. Modeless; its close button hides it, its owner (the
// main frame) destroys it. Made hidden with the main frame, it gets its
// controls when first shown or used, which keeps them off the start.

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>

#include <vector>

#include "core/lan/OpeSearch.h"

class COpeSearch : public wxDialog, public IOpeSearchWindow {
public:
    COpeSearch();
    ~COpeSearch() override;

    // Searches and fills the list (menu command, 検索 button).
    void OnSearch();
    // Opens the web page of the first selected row.
    void OnOpenBrowser();

    bool Show(bool show = true) override;

    wxListCtrl* GetList();
    wxCheckBox* GetSearchDspBox();
    const COpeSearchLogic& Logic() const { return m_logic; }

    // IOpeSearchWindow
    void ClearList() override;
    void FillList(const std::vector<SearchRow>& rows) override;
    void SetBusyCursor(bool busy) override;
    void* SearchParent() override { return this; }

    // The list's column-header click and the filter box, as the events call them.
    void OnColumnClick(int column);
    void OnSearchDspClicked();

private:
    void MakeControls();
    void ShowRows();
    void OnRClickList(wxListEvent& event);
    void OnClose(wxCloseEvent& event);

    COpeSearchLogic m_logic;
    std::vector<SearchRow> m_shown;
    wxListCtrl* m_list = nullptr;
    wxCheckBox* m_pSearchDsp = nullptr;
};
