/*
 * Runs a LAN search through m_logic and shows the devices found in a list whose columns can be
 * dragged. The logic reaches the dialog through IOpeSearchWindow, to clear the list, fill it and
 * set the cursor. The rows on screen are a copy held in m_shown, which sorting, redrawing after a
 * column move and the browser command share. The controls are made late, so code that needs them
 * goes through GetList, GetSearchDspBox or ShowRows, which call MakeControls first.
 */
#include "ui/DlgDeviceSearch.h"

#include <wx/button.h>
#include <wx/config.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "ui/AppFont.h"
#include "ui/Browser.h"
#include "ui/ColumnFit.h"
#include "ui/MenuCommandId.h"
#include "ui/WxText.h"
#include "core/lan/LanListModel.h"
#include "udpsearch/NvUdpSearch.h"

namespace {

constexpr int IDC_SEARCH = 1133;
constexpr int ID_SEARCH_BROWSER = MenuCommandId(32787);
constexpr const char* kSearchDspKey = "/Settings/SearchDsp";

// Column headings (string ids), their share of the list's width and the
// widest value each must show whole (none: the heading only).
struct ColumnSpec {
    uint32_t heading;
    double width;
    const char* widest;
};
// Indexed by logical column, so the entries must stay in the order of the SEARCH_COL_ constants.
// The shares add up to 0.96 and leave a little of the width free; on a list 700 pixels wide, the
// name column gets 0.25 * 700 = 175.
constexpr ColumnSpec kColumns[SEARCH_COL_COUNT] = {
    {IDS_COL_SERIAL, 0.11, nullptr},  // eight hex digits, measured below
    {IDS_COL_DEVICE_NAME, 0.25, nullptr},
    {IDS_COL_ADDRESS, 0.15, "255.255.255.255"},
    {IDS_COL_PORT, 0.10, "65535"},
    {IDS_COL_DEVICE_DESC, 0.35, nullptr},
};

wxString Heading(int column) { return ToWxString(LoadResString(kColumns[column].heading)); }

// The result list: its columns can be dragged to other places.
class CSearchList : public CColumnOrderList {
public:
    explicit CSearchList(wxWindow* parent)
        : CColumnOrderList(parent, wxID_ANY, wxSize(720, 260), wxLC_REPORT | wxLC_SINGLE_SEL, SEARCH_COL_COUNT) {}

    // Keeps a pointer to the rows, not a copy, since a later column move reads them again. The
    // vector must therefore outlive its use here; the dialog passes its member m_shown.
    void ShowRows(const std::vector<SearchRow>& rows) {
        m_rows = &rows;
        Freeze();
        DeleteAllItems();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // The item starts empty because position 0 can hold any logical column after a drag;
            // ShowRowTexts fills it with the others.
            const long item = InsertItem(static_cast<long>(i), wxString());
            ShowRowTexts(item);
        }
        Thaw();
    }

private:
    // The control's own columns stay where they are; headings and cell texts are rewritten for the
    // new order. If LogicalAt(0) is SEARCH_COL_ADDRESS, position 0 gets the address heading and
    // each row's address.
    void ApplyOrder() override {
        for (int pos = 0; pos < GetColumnCount(); ++pos) {
            wxListItem col;
            col.SetMask(wxLIST_MASK_TEXT);
            col.SetText(Heading(LogicalAt(pos)));
            SetColumn(pos, col);
        }
        for (long i = 0; i < GetItemCount(); ++i) ShowRowTexts(i);
    }
    void ShowRowTexts(long item) {
        // There are no rows before the first ShowRows, and an item past the end of the vector has
        // nothing to show.
        if (!m_rows || item >= static_cast<long>(m_rows->size())) return;
        const SearchRow& row = (*m_rows)[static_cast<std::size_t>(item)];
        for (int pos = 0; pos < GetColumnCount(); ++pos)
            SetItem(item, pos, ToWxString(row.columns[static_cast<std::size_t>(LogicalAt(pos))]));
    }

    const std::vector<SearchRow>* m_rows = nullptr;
};

}  // namespace

COpeSearch::COpeSearch(wxWindow* owner)
    : wxDialog(owner, wxID_ANY, ResText(IDS_DLG_DEVICE_SEARCH), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    if (g_fontApp.IsOk()) SetFont(g_fontApp);
    // Without a config object or a stored value the filter is on. The value waits in m_logic until
    // MakeControls copies it to the check box.
    long dsp = 1;
    if (wxConfigBase* cfg = wxConfigBase::Get()) cfg->Read(kSearchDspKey, &dsp, 1L);
    m_logic.m_nSearchDsp = static_cast<int32_t>(dsp);
    m_logic.m_nSortDirection = 0;
    m_logic.m_results.clear();
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnOpenBrowser(); }, ID_SEARCH_BROWSER);
    Bind(wxEVT_CLOSE_WINDOW, &COpeSearch::OnClose, this);
}

void COpeSearch::MakeControls() {
    // m_list marks the controls as made, so callers may come here as often as they like.
    if (m_list) return;
    m_list = new CSearchList(this);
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
    // The minimum size must be set before SetSizerAndFit, which sizes the dialog by it. The
    // columns come after that, as their pixel widths are shares of the fitted client width.
    SizeColumns();
    SetSizerAndFit(top);

    const int width = m_list->GetClientSize().GetWidth();
    for (int c = 0; c < SEARCH_COL_COUNT; ++c)
        m_list->AppendColumn(Heading(c), wxLIST_FORMAT_LEFT, static_cast<int>(kColumns[c].width * width));

    m_pSearchDsp->SetValue(m_logic.m_nSearchDsp == 1);

    search->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSearch(); });
    // The event is not skipped, so the dialog's own handling of wxID_OK does not run on top of
    // this.
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); });
    m_pSearchDsp->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnSearchDspClicked(); });
    m_list->onColumnClicked = [this](int column) { OnColumnClick(column); };
    m_list->onColumnDragged = [this](int column, int position) {
        // The move is tried on a copy, and the list takes the new order only if MoveColumnOrder
        // returns true.
        std::vector<int> order = m_list->Order();
        if (MoveColumnOrder(order, column, position, 0)) m_list->SetOrder(order);
    };
    m_list->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &COpeSearch::OnRClickList, this);
}

void COpeSearch::SizeColumns() {
    // The list grows, its columns' shares kept, until every heading and the
    // widest value of a column fit whole at the dialog's font.
    const int client = m_list->GetClientSize().GetWidth();
    std::vector<ColumnTexts> columns;
    for (int c = 0; c < SEARCH_COL_COUNT; ++c) {
        ColumnTexts col{static_cast<int>(kColumns[c].width * client), {Heading(c)}};
        if (kColumns[c].widest) col.texts.emplace_back(kColumns[c].widest);
        columns.push_back(std::move(col));
    }
    // Digits can differ in width in a proportional font, so the serial is measured as eight times
    // the widest hex digit.
    columns[SEARCH_COL_SERIAL].texts.emplace_back(8, WidestChar(*m_list, "0123456789ABCDEF"));
    const double scale = ColumnFitScale(*m_list, columns);
    const wxSize size = m_list->GetSize();
    // size.x - client is the list's frame, which does not scale. With a size of 720, a client
    // width of 716 and a scaled client width of 1074, the minimum is 1074 + 4 + 1 = 1079.
    m_list->SetMinSize(wxSize(size.x + ScaledWidth(client, scale) - client + 1, size.y));
}

bool COpeSearch::Show(bool show) {
    if (show) MakeControls();
    return wxDialog::Show(show);
}

CColumnOrderList* COpeSearch::GetList() {
    MakeControls();
    return m_list;
}

wxCheckBox* COpeSearch::GetSearchDspBox() {
    MakeControls();
    return m_pSearchDsp;
}

// Hiding the dialog does not come here; the search is closed when the dialog is destroyed.
COpeSearch::~COpeSearch() { NvUdpSearch_CloseSearch(); }

// A close that can be refused just hides the dialog, so its rows and column order are there at the
// next show. One that cannot be refused goes on to the default handling.
void COpeSearch::OnClose(wxCloseEvent& event) {
    if (event.CanVeto()) {
        event.Veto();
        Hide();
    } else {
        event.Skip();
    }
}

void COpeSearch::OnSearch() { m_logic.OnSearch(*this); }

// Rows and items go together, because a selected item's index is used directly as an index into
// m_shown.
void COpeSearch::ClearList() {
    m_shown.clear();
    GetList()->DeleteAllItems();
}

void COpeSearch::FillList(const std::vector<SearchRow>& rows) {
    m_shown = rows;
    ShowRows();
}

// The cast holds because MakeControls, which must run first, makes m_list as a CSearchList.
void COpeSearch::ShowRows() {
    MakeControls();
    static_cast<CSearchList*>(m_list)->ShowRows(m_shown);
}

// The list is a window with a cursor of its own, so it is set there too.
void COpeSearch::SetBusyCursor(bool busy) {
    const wxCursor cursor(busy ? wxCURSOR_WAIT : wxCURSOR_ARROW);
    SetCursor(cursor);
    GetList()->SetCursor(cursor);
}

// The logic takes the click first; the sort then reads the global sort column and the logic's
// direction as they stand after it. The sorted rows stay in m_shown, so indexes still match the
// screen.
void COpeSearch::OnColumnClick(int column) {
    m_logic.OnColumnClick(column);
    SortSearchRows(m_shown, g_nSearchSortColumn, m_logic.m_nSortDirection);
    ShowRows();
}

// The choice is written to disk at once, and the list is refilled from the logic's MakeRows
// instead of through OnSearch.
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
    // A right click beside the rows has index -1 and opens no menu. A chosen command arrives at
    // the handler bound in the constructor.
    if (event.GetIndex() < 0) return;
    wxMenu menu;
    menu.Append(ID_SEARCH_BROWSER, ResText(IDS_MENU_SHOW_BROWSER));
    PopupMenu(&menu);
}

void COpeSearch::OnOpenBrowser() {
    // The search for a selected item starts before the first row and gives -1 if there is none.
    const long row = GetList()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row < 0 || row >= static_cast<long>(m_shown.size())) return;
    // The address by its logical column, wherever the user dragged it.
    const std::u16string url =
        COpeSearchLogic::GetBrowserUrl(m_shown[static_cast<std::size_t>(row)].columns[SEARCH_COL_ADDRESS]);
    if (url.empty()) return;
    ::OpenBrowser(url, this);
}
