#include "ui/DlgDeviceSearch.h"

#include <wx/button.h>
#include <wx/config.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "ui/AppFont.h"
#include "ui/Browser.h"
#include "ui/MenuCommandId.h"
#include "ui/WxText.h"
#include "udpsearch/NvUdpSearch.h"

namespace {

constexpr int IDC_SEARCH = 1133;
constexpr int ID_SEARCH_BROWSER = MenuCommandId(32787);
constexpr const char* kSearchDspKey = "/Settings/SearchDsp";

// Column headings (string ids) and their share of the list's width.
struct ColumnSpec {
    uint32_t heading;
    double width;
};
constexpr ColumnSpec kColumns[SEARCH_COL_COUNT] = {
    {IDS_COL_SERIAL, 0.11}, {IDS_COL_DEVICE_NAME, 0.25}, {IDS_COL_ADDRESS, 0.15},
    {IDS_COL_PORT, 0.10},   {IDS_COL_DEVICE_DESC, 0.35},
};

}  // namespace

COpeSearch::COpeSearch()
    : wxDialog(nullptr, wxID_ANY, ResText(IDS_DLG_DEVICE_SEARCH), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    if (g_fontApp.IsOk()) SetFont(g_fontApp);
    long dsp = 1;
    if (wxConfigBase* cfg = wxConfigBase::Get()) cfg->Read(kSearchDspKey, &dsp, 1L);
    m_logic.m_nSearchDsp = static_cast<int32_t>(dsp);
    m_logic.m_nSortDirection = 0;
    m_logic.m_results.clear();
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnOpenBrowser(); }, ID_SEARCH_BROWSER);
    Bind(wxEVT_CLOSE_WINDOW, &COpeSearch::OnClose, this);
}

void COpeSearch::MakeControls() {
    if (m_list) return;
    m_list = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(720, 260), wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pSearchDsp = new wxCheckBox(this, wxID_ANY, ResText(IDS_LBL_QUBO_ONLY));
    auto* search = new wxButton(this, IDC_SEARCH, ResText(IDS_BTN_SEARCH));
    auto* close = new wxButton(this, wxID_OK, ResText(IDS_BTN_CLOSE));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_pSearchDsp, 0, wxALIGN_CENTER_VERTICAL);
    buttons->AddStretchSpacer();
    buttons->Add(search, 0, wxRIGHT, 8);
    buttons->Add(close, 0);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_list, 1, wxEXPAND | wxALL, 10);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);

    const int width = m_list->GetClientSize().GetWidth();
    for (int c = 0; c < SEARCH_COL_COUNT; ++c)
        m_list->AppendColumn(ToWxString(LoadResString(kColumns[c].heading)), wxLIST_FORMAT_LEFT,
                             static_cast<int>(kColumns[c].width * width));

    m_pSearchDsp->SetValue(m_logic.m_nSearchDsp == 1);

    search->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSearch(); });
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); });
    m_pSearchDsp->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnSearchDspClicked(); });
    m_list->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) { OnColumnClick(e.GetColumn()); });
    m_list->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &COpeSearch::OnRClickList, this);
}

bool COpeSearch::Show(bool show) {
    if (show) MakeControls();
    return wxDialog::Show(show);
}

wxListCtrl* COpeSearch::GetList() {
    MakeControls();
    return m_list;
}

wxCheckBox* COpeSearch::GetSearchDspBox() {
    MakeControls();
    return m_pSearchDsp;
}

COpeSearch::~COpeSearch() { NvUdpSearch_CloseSearch(); }

void COpeSearch::OnClose(wxCloseEvent& event) {
    if (event.CanVeto()) {
        event.Veto();
        Hide();
    } else {
        event.Skip();
    }
}

void COpeSearch::OnSearch() { m_logic.OnSearch(*this); }

void COpeSearch::ClearList() {
    m_shown.clear();
    GetList()->DeleteAllItems();
}

void COpeSearch::FillList(const std::vector<SearchRow>& rows) {
    m_shown = rows;
    ShowRows();
}

void COpeSearch::ShowRows() {
    MakeControls();
    m_list->Freeze();
    m_list->DeleteAllItems();
    for (std::size_t i = 0; i < m_shown.size(); ++i) {
        const long item = m_list->InsertItem(static_cast<long>(i), ToWxString(m_shown[i].columns[0]));
        for (int c = 1; c < SEARCH_COL_COUNT; ++c)
            m_list->SetItem(item, c, ToWxString(m_shown[i].columns[static_cast<std::size_t>(c)]));
    }
    m_list->Thaw();
}

void COpeSearch::SetBusyCursor(bool busy) {
    const wxCursor cursor(busy ? wxCURSOR_WAIT : wxCURSOR_ARROW);
    SetCursor(cursor);
    GetList()->SetCursor(cursor);
}

void COpeSearch::OnColumnClick(int column) {
    m_logic.OnColumnClick(column);
    SortSearchRows(m_shown, g_nSearchSortColumn, m_logic.m_nSortDirection);
    ShowRows();
}

void COpeSearch::OnSearchDspClicked() {
    const bool checked = GetSearchDspBox()->GetValue();
    if (wxConfigBase* cfg = wxConfigBase::Get()) {
        cfg->Write(kSearchDspKey, checked ? 1L : 0L);
        cfg->Flush();
    }
    m_logic.SetSearchDsp(checked);
    ClearList();
    FillList(m_logic.MakeRows());
}

void COpeSearch::OnRClickList(wxListEvent& event) {
    if (event.GetIndex() < 0) return;
    wxMenu menu;
    menu.Append(ID_SEARCH_BROWSER, ResText(IDS_MENU_SHOW_BROWSER));
    PopupMenu(&menu);
}

void COpeSearch::OnOpenBrowser() {
    const long row = GetList()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row < 0) return;
    const std::u16string url = COpeSearchLogic::GetBrowserUrl(ToU16String(m_list->GetItemText(row, SEARCH_COL_ADDRESS)));
    if (url.empty()) return;
    ::OpenBrowser(url, this);
}
