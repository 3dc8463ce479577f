#pragma once
// The device search dialog: the devices that answer a LAN search, their web
// page in the browser. Modeless; its close button hides it, its owner (the
// main frame) destroys it. Made hidden with the main frame, it gets its
// controls when first shown or used, which keeps them off the start. Owned by
// the main frame, it stays above it and has no taskbar entry of its own.

#include <wx/checkbox.h>
#include <wx/dialog.h>

#include <vector>

#include "core/lan/OpeSearch.h"
#include "ui/ColumnOrderList.h"

class COpeSearch : public wxDialog, public IOpeSearchWindow {
public:
    explicit COpeSearch(wxWindow* owner = nullptr);
    ~COpeSearch() override;

    // Searches and fills the list (menu command, 検索 button).
    void OnSearch();
    // Opens the web page of the first selected row.
    void OnOpenBrowser();

    bool Show(bool show = true) override;

    CColumnOrderList* GetList();
    wxCheckBox* GetSearchDspBox();
    const COpeSearchLogic& Logic() const { return m_logic; }

    // IOpeSearchWindow
    void ClearList() override;
    void FillList(const std::vector<SearchRow>& rows) override;
    void SetBusyCursor(bool busy) override;
    void* SearchParent() override { return this; }

    // The list's column-header click (logical column) and the filter box, as the events call them.
    void OnColumnClick(int column);
    void OnSearchDspClicked();

private:
    void MakeControls();
    void ShowRows();
    void SizeColumns();
    void OnRClickList(wxListEvent& event);
    void OnClose(wxCloseEvent& event);

    COpeSearchLogic m_logic;
    std::vector<SearchRow> m_shown;
    CColumnOrderList* m_list = nullptr;
    wxCheckBox* m_pSearchDsp = nullptr;
};
