/*
 * Runs the dialog that edits the list of LAN addresses and the smaller dialog that asks for one
 * entry. The edits go to the working entries in m_logic, which the virtual list reads back through
 * GetItemText whenever it draws, so a change of the entries has to be followed by Redraw. Adding
 * and changing repeat the small dialog until its input is accepted or cancelled. A drag runs
 * through BeginDrag, DragTo and Drop, with m_nDragging keeping the buttons disabled meanwhile.
 * StoreOnOk is called from OnOK alone, and its result decides whether the dialog closes and the
 * caller's lists are refreshed.
 */
#include "ui/DlgAddrList.h"

#include <wx/config.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/valtext.h>

#include <string>

#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "ui/AppFont.h"
#include "ui/DlgPasswd.h"
#include "ui/MessageBox.h"
#include "ui/WxText.h"

namespace {

constexpr uint32_t kHelpContext = 2631700;

void ShowWarning(uint32_t id, wxWindow* parent) { QuboMessageBox(LoadResString(id), wxOK | wxICON_WARNING, parent); }

}  // namespace

// The list shows the working entries without a copy of its own.
class CRegiListCtrl : public wxListCtrl {
public:
    CRegiListCtrl(wxWindow* parent, const CRegiList& owner)
        : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxSize(420, 220), wxLC_REPORT | wxLC_VIRTUAL),
          m_owner(owner) {}
    // Called by the toolkit for each cell it draws, so the owner's entries must outlive this
    // control.
    wxString OnGetItemText(long item, long column) const override {
        return ToWxString(m_owner.GetItemText(item, column));
    }
    // The rows' area: the tallest child (the other is the header).
    wxWindow* GetRowsWindow() const {
        wxWindow* rows = const_cast<CRegiListCtrl*>(this);
        // Starting at -1 lets even a child of zero height be chosen; without children the list
        // itself is returned.
        int height = -1;
        for (wxWindow* child : GetChildren())
            if (child->GetSize().y > height) {
                height = child->GetSize().y;
                rows = child;
            }
        return rows;
    }

private:
    const CRegiList& m_owner;
};

// ---- address dialog ----

CRegiListAdd::CRegiListAdd(wxWindow* parent) : wxDialog(parent, wxID_ANY, wxEmptyString) {
    // Set before the controls are created, so that they inherit the font and the sizer measures
    // them with it.
    if (g_fontApp.IsOk()) SetFont(g_fontApp);
    m_pAddress = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(300, -1));
    // The validator only filters typed characters; the port text is still judged by
    // CheckAddressInput on OK.
    m_pPort = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(90, -1), 0,
                             wxTextValidator(wxFILTER_DIGITS));
    m_pPasswd = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(300, -1), wxTE_PASSWORD);

    auto* grid = new wxFlexGridSizer(2, wxSize(8, 8));
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(this, wxID_ANY, ResText(IDS_LBL_ADDRESS_DOMAIN)), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pAddress, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, ResText(IDS_LBL_PORT)), 0, wxALIGN_CENTER_VERTICAL);
    auto* portRow = new wxBoxSizer(wxHORIZONTAL);
    portRow->Add(m_pPort, 0);
    portRow->Add(new wxStaticText(this, wxID_ANY, ResText(IDS_LBL_PORT_RANGE)), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
    grid->Add(portRow, 0);
    grid->Add(new wxStaticText(this, wxID_ANY, ResText(IDS_LBL_PASSWORD)), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pPasswd, 1, wxEXPAND);

    auto* buttons = new wxStdDialogButtonSizer;
    auto* ok = new wxButton(this, wxID_OK, ResText(IDS_OK));
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, ResText(IDS_CANCEL)));
    buttons->Realize();
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxEXPAND | wxALL, 12);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    ok->SetDefault();
    // The handler does not skip the event, so wxDialog's own OK handling never runs and a refused
    // input leaves the dialog open.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
}

CRegiListAdd::~CRegiListAdd() = default;

// Overwrites whatever the fields hold. ChangeValue is used because, unlike SetValue, it sends no
// text event.
void CRegiListAdd::InitFromMembers() {
    SetTitle(ToWxString(m_strCaption));
    m_pAddress->ChangeValue(ToWxString(m_strAddress));
    m_pPort->ChangeValue(ToWxString(DefaultPortText(m_strPortText)));
    // A password style edit: only '*' reaches the screen.
    m_pPasswd->ChangeValue(ToWxString(m_strPasswd));
    m_pAddress->SetFocus();
}

// The fields are filled again at every run. After an accepted OK the members hold the last input,
// so a second run shows what the user entered.
int CRegiListAdd::DoModal() {
    InitFromMembers();
    return ShowModal();
}

// Reads the fields into locals and copies them to the members only when CheckAddressInput returns
// 0. A refused input thus leaves the members as they were, and m_nPort changes together with
// m_strPortText.
bool CRegiListAdd::OnOK() {
    const std::u16string address = ToU16String(m_pAddress->GetValue());
    const std::u16string portText = ToU16String(m_pPort->GetValue());
    const std::u16string passwd = ToU16String(m_pPasswd->GetValue());
    int32_t port = 0;
    const uint32_t message = CheckAddressInput(address, portText, passwd, port);
    if (message != 0) {
        ShowWarning(message, this);
        return false;
    }
    m_strAddress = address;
    m_strPortText = portText;
    m_nPort = port;
    m_strPasswd = passwd;
    // EndModal is valid only inside a modal loop; when a replacement runner calls this without
    // one, just the return code is set.
    if (IsModal())
        EndModal(wxID_OK);
    else
        SetReturnCode(wxID_OK);
    return true;
}

// ---- address-list dialog ----

CRegiList::CRegiList(wxWindow* parent, std::u16string currentAddress, int32_t currentPort)
    : wxDialog(parent, wxID_ANY, ResText(IDS_DLG_ADDRESS_LIST)), m_logic(std::move(currentAddress), currentPort) {
    if (g_fontApp.IsOk()) SetFont(g_fontApp);
    m_list = new CRegiListCtrl(this, *this);
    auto* add = new wxButton(this, wxID_ANY, ResText(IDS_BTN_ADD));
    m_pChange = new wxButton(this, wxID_ANY, ResText(IDS_BTN_CHANGE));
    m_pDelete = new wxButton(this, wxID_ANY, ResText(IDS_BTN_DELETE));
    m_pOption = new wxCheckBox(this, wxID_ANY, ResText(IDS_LBL_ASK_PASSWORD));
    auto* ok = new wxButton(this, wxID_OK, ResText(IDS_OK));
    // Cancel needs no handler: wxDialog closes on this id by itself, and StoreOnOk is not called.
    auto* cancel = new wxButton(this, wxID_CANCEL, ResText(IDS_CANCEL));
    auto* help = new wxButton(this, wxID_ANY, ResText(IDS_BTN_HELP));

    auto* side = new wxBoxSizer(wxVERTICAL);
    side->Add(add, 0, wxEXPAND | wxBOTTOM, 6);
    side->Add(m_pChange, 0, wxEXPAND | wxBOTTOM, 6);
    side->Add(m_pDelete, 0, wxEXPAND);
    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    middle->Add(m_list, 1, wxEXPAND | wxRIGHT, 8);
    middle->Add(side, 0);
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->AddStretchSpacer();
    bottom->Add(ok, 0, wxRIGHT, 6);
    bottom->Add(cancel, 0, wxRIGHT, 6);
    bottom->Add(help, 0);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, ResText(IDS_LBL_ADDRESS_LIST)), 0, wxLEFT | wxTOP | wxRIGHT, 10);
    top->Add(middle, 1, wxEXPAND | wxALL, 10);
    top->Add(m_pOption, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    top->Add(bottom, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);

    // The entries must be loaded before SetItemCount below, which takes the row count from them.
    m_logic.LoadLists();
    // The widths follow the list's size after the layout. At 420 pixels the columns get 314 and
    // 87, which leaves 19 beside them.
    const int w = m_list->GetSize().GetWidth();
    m_list->AppendColumn(ToWxString(LoadResString(IDS_COL_ADDRESS)), wxLIST_FORMAT_LEFT,
                         static_cast<int>(0.75 * w) - 1);
    m_list->AppendColumn(ToWxString(LoadResString(IDS_COL_PORT)), wxLIST_FORMAT_LEFT, static_cast<int>(0.22 * w) - 5);
    m_list->SetItemCount(static_cast<long>(m_logic.m_list.size()));
    m_pChange->Disable();
    m_pDelete->Disable();
    // Any stored value other than 1 shows the box unchecked.
    m_pOption->SetValue(ReadPasswdOpt() == 1);

    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); });
    m_pChange->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnChange(); });
    m_pDelete->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); });
    // As in the address dialog, the event is not skipped, so a failed save can keep this dialog
    // open.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
    help->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (m_help) m_help(kHelpContext);
    });
    // SelectOnly raises these events during a drag as well; the check keeps them from enabling the
    // buttons that BeginDrag disabled.
    auto changed = [this](wxListEvent& e) {
        e.Skip();
        if (!IsDragging()) UpdateButtons();
    };
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, changed);
    m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, changed);
    m_list->Bind(wxEVT_LIST_ITEM_FOCUSED, changed);
    // The rows' area is a child window of the list: the mouse goes there.
    wxWindow* rows = m_list->GetRowsWindow();
    // The event is skipped so that the list still does its own mouse handling. For a plain click
    // the button update is deferred with CallAfter, so it counts the selection after that
    // handling.
    rows->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
        e.Skip();
        if (IsDragging())
            Drop(e.GetPosition());
        else
            CallAfter([this] { UpdateButtons(); });  // a click on no row deselects
    });
    rows->Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
        e.Skip();
        if (IsDragging()) DragTo(e.GetPosition());
    });
    m_list->Bind(wxEVT_LIST_BEGIN_DRAG, [this](wxListEvent& e) { BeginDrag(static_cast<int>(e.GetIndex())); });
    // wxWidgets expects a window that captures the mouse to handle its loss. The drag is given up
    // here without calling MoveEntry.
    rows->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_nDragging = 0; });

    // The caller's entry, once the buttons follow the selection.
    const int row = m_logic.InitialRow();
    // A negative row means there is nothing to preselect.
    if (row >= 0) SelectOnly(row);
    UpdateButtons();
}

// The virtual list asks for its texts until it is gone: it goes first.
CRegiList::~CRegiList() { DestroyChildren(); }

wxListCtrl* CRegiList::GetList() const { return m_list; }

wxWindow* CRegiList::GetRowsWindow() const { return m_list->GetRowsWindow(); }

// Column 0 is the address, any other column the port. The range check covers the moment after a
// deletion when the list still has its old row count. The port's digits are ASCII, so they can be
// widened one by one.
std::u16string CRegiList::GetItemText(long item, long column) const {
    if (item < 0 || static_cast<std::size_t>(item) >= m_logic.m_list.size()) return {};
    const AddressListEntry& e = m_logic.m_list[static_cast<std::size_t>(item)];
    if (column == 0) return e.GetAddress();
    const std::string port = std::to_string(e.nPort);
    return std::u16string(port.begin(), port.end());
}

// The rows come in ascending order, as a copy, so callers may change the selection while they go
// through them.
std::vector<int> CRegiList::SelectedRows() const {
    std::vector<int> rows;
    for (long i = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i >= 0;
         i = m_list->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(static_cast<int>(i));
    return rows;
}

void CRegiList::UpdateButtons() {
    const int count = m_list->GetSelectedItemCount();
    m_pChange->Enable(CRegiListLogic::CanChange(count));
    m_pDelete->Enable(CRegiListLogic::CanDelete(count));
}

// Leaves row as the single selected row, with the focus and scrolled into view. A row that is
// already selected is not deselected first.
void CRegiList::SelectOnly(int row) {
    for (int i : SelectedRows())
        if (i != row) m_list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
    m_list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_list->EnsureVisible(row);
}

// A change or a move keeps the number of rows, so setting the count is not enough and the rows are
// repainted explicitly.
void CRegiList::Redraw() {
    m_list->SetItemCount(static_cast<long>(m_logic.m_list.size()));
    m_list->Refresh();
}

// A replacement runner gets the fields filled just as DoModal would fill them, and its result is
// used like that of the modal loop.
int CRegiList::RunAdd(CRegiListAdd& dlg) {
    if (m_runAdd) {
        dlg.InitFromMembers();
        return m_runAdd(dlg);
    }
    return dlg.DoModal();
}

void CRegiList::OnAdd() {
    CRegiListAdd dlg(this);
    dlg.m_strCaption = LoadResString(IDS_BTN_ADD);
    // The same dialog object serves every round, so its members carry the refused input into the
    // next one. Any result other than wxID_OK leaves the entries untouched.
    while (RunAdd(dlg) == wxID_OK) {
        if (m_logic.FindEntry(dlg.m_strAddress, dlg.m_nPort) >= 0) {
            ShowWarning(IDS_ADDRESS_REGISTERED, this);
            continue;  // again, with what was entered
        }
        m_logic.AddEntry(dlg.m_strAddress, dlg.m_nPort, dlg.m_strPasswd);
        Redraw();
        break;
    }
}

void CRegiList::OnChange() {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) return;
    // With several rows selected, the topmost one is changed.
    const int row = rows.front();
    // This reference points into the working entries. It is used only to fill the dialog, before
    // ChangeEntry can alter them.
    const AddressListEntry& e = m_logic.m_list[static_cast<std::size_t>(row)];
    CRegiListAdd dlg(this);
    dlg.m_strCaption = LoadResString(IDS_BTN_CHANGE);
    dlg.m_strAddress = e.GetAddress();
    const std::string port = std::to_string(e.nPort);
    dlg.m_strPortText.assign(port.begin(), port.end());
    dlg.m_strPasswd = m_logic.GetEntryPassword(dlg.m_strAddress, e.nPort);
    while (RunAdd(dlg) == wxID_OK) {
        // Only a duplicate asks again; any other result ends the loop and redraws.
        if (m_logic.ChangeEntry(row, dlg.m_strAddress, dlg.m_nPort, dlg.m_strPasswd) == ChangeResult::Duplicate) {
            ShowWarning(IDS_ADDRESS_REGISTERED, this);
            continue;
        }
        Redraw();
        break;
    }
}

void CRegiList::OnDelete() {
    m_logic.DeleteRows(SelectedRows());
    // The list remembers its selection by row number, not by entry. After deleting row 1 of 4, the
    // former row 2 would appear selected in its place. The rows are deselected before Redraw
    // lowers the count, while their numbers are still valid in the list.
    for (int i : SelectedRows()) m_list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
    Redraw();
    UpdateButtons();
}

void CRegiList::BeginDrag(int row) {
    // Rejects the -1 of a drag that began on no row, before any drag state is set.
    if (row < 0 || static_cast<std::size_t>(row) >= m_logic.m_list.size()) return;
    m_nDragSource = m_nDragHover = row;
    // Must be set before SelectOnly, whose selection events would otherwise update the buttons.
    m_nDragging = 1;
    m_list->SetFocus();
    SelectOnly(row);
    m_pChange->Disable();
    m_pDelete->Disable();
    // With the capture, the rows' area also gets the moves and the release that happen outside it.
    if (!m_list->GetRowsWindow()->HasCapture()) m_list->GetRowsWindow()->CaptureMouse();
}

void CRegiList::DragTo(const wxPoint& listPoint) {
    int flags = 0;
    const long row = m_list->HitTest(listPoint, flags);
    // The highlight follows the pointer from row to row; off the rows, the last one passed stays
    // selected.
    if (row >= 0 && row != m_nDragHover) {
        m_nDragHover = static_cast<int>(row);
        SelectOnly(m_nDragHover);
    }
}

// Ends the drag: on a row, the entry moves there; in the empty area below the rows, MoveEntry gets
// -1 and the last row is selected afterwards; outside the area nothing moves. With 5 entries,
// dropping row 1 on the empty area calls MoveEntry(1, -1) and then selects row 4.
void CRegiList::Drop(const wxPoint& listPoint) {
    if (m_list->GetRowsWindow()->HasCapture()) m_list->GetRowsWindow()->ReleaseMouse();
    m_nDragging = 0;
    int flags = 0;
    const long row = m_list->HitTest(listPoint, flags);
    const bool inside = wxRect(m_list->GetRowsWindow()->GetClientSize()).Contains(listPoint);
    if (row >= 0 || inside) {
        // The release may come over a row that no move event reported, so the hover row is brought
        // up to date for the check below.
        if (row >= 0) m_nDragHover = static_cast<int>(row);
        if (m_logic.MoveEntry(m_nDragSource, static_cast<int>(row >= 0 ? row : -1))) {
            Redraw();
            SelectOnly(row >= 0 ? static_cast<int>(row) : static_cast<int>(m_logic.m_list.size()) - 1);
        } else if (m_nDragHover >= 0 && m_nDragHover != m_nDragSource) {
            // Nothing was moved, so the highlight that followed the pointer is taken off the hover
            // row.
            m_list->SetItemState(m_nDragHover, 0, wxLIST_STATE_SELECTED);
        }
    }
    UpdateButtons();
}

void CRegiList::OnOK() {
    // Only Failed returns early, before the option is written. The caller's lists are refreshed
    // just for the two results that saved; NotUpdated warns but still closes the dialog.
    switch (m_logic.StoreOnOk()) {
    case StoreResult::Failed:
        // The dialog stays, with the user's edits, to try again or cancel.
        QuboMessageBox(LoadResString(IDS_ADDRESS_LIST_NOT_SAVED), wxOK | wxICON_ERROR, this);
        return;
    case StoreResult::SavedOriginalKept:
        QuboMessageBox(AddressListSaveMessage(ADDRLIST_ORIGINAL_KEPT), wxOK | wxICON_INFORMATION, this);
        if (m_refresh) m_refresh();
        break;
    case StoreResult::Saved:
        if (m_refresh) m_refresh();
        break;
    case StoreResult::NotUpdated:
        QuboMessageBox(AddressListSaveMessage(ADDRLIST_NOT_UPDATED), wxOK | wxICON_WARNING, this);
        break;
    case StoreResult::Unchanged:
        break;
    }
    // The password option is separate from the address list, so it is written even when the
    // entries are unchanged.
    WritePasswdOpt(m_pOption->GetValue());
    if (IsModal())
        EndModal(wxID_OK);
    else
        SetReturnCode(wxID_OK);
}
