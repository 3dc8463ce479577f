/*
 * Puts a settings page's grid beside a group of mail and FTP controls and carries values both ways
 * between these widgets and the page model. An edit in the grid or in a schedule picker ends in
 * Deliver, which hands the value to the model and then redraws the item from what the model holds
 * afterwards. For the group, ReadControls copies the widgets into the page's MailFtpControls and
 * ShowControls writes them back, including which fields are visible. Maps from id to widget tie
 * the two halves together, and m_bSyncing marks the window's own writes to the grid so that they
 * are not delivered as edits.
 */
#include "pages/MailFtpPageWnd.h"

#include "core/pages/SetSendRecData.h"

#include <wx/sizer.h>
#include <wx/statbox.h>

#include "platform/StringIds.h"
#include "ui/AppFont.h"
#include "ui/BasePgpDropDown.h"
#include "ui/BasePgpSchedule.h"
#include "ui/BasePgpValue.h"
#include "ui/EditHeight.h"
#include "ui/MainFrame.h"
#include "ui/TypingLimit.h"
#include "ui/WxText.h"

namespace {

// Label ids of the authentication sets and the encoding lists.
constexpr int IDC_LBL_AUTH_ID = 1134, IDC_LBL_AUTH_PASS = 1135, IDC_LBL_POP_SERVER = 1136, IDC_LBL_POP_ID = 1137,
              IDC_LBL_POP_PASS = 1138, IDC_LBL_MAIL_ENCODE = 1125, IDC_LBL_FTP_ENCODE = 1126;

// The schedule items tell the window when their picker changed the value.
template <class Base>
class CNotifyingSchedule : public Base {
public:
    // The item keeps a reference to the window, so it must not outlive it.
    CNotifyingSchedule(const wxString& name, const wxString& description, CMailFtpPageWnd& wnd)
        : Base(name, description), m_wnd(wnd) {}

protected:
    // Joins the path of an ordinary grid edit: OnScheduleChanged passes the item on to Deliver
    // unless the window is syncing.
    void OnPicked() override { m_wnd.OnScheduleChanged(this); }

private:
    CMailFtpPageWnd& m_wnd;
};

// Replaces the whole content of the list control; the list's shown flag is left for ShowControls
// to apply.
void SetList(wxChoice* c, const MailFtpList& list) {
    c->Clear();
    for (const auto& e : list.entries) c->Append(ToWxString(e));
    // A selection outside the entries becomes no selection: with three entries, 0 to 2 are kept,
    // while 3 or -1 gives wxNOT_FOUND.
    c->SetSelection(list.selection >= 0 && list.selection < static_cast<int>(c->GetCount()) ? list.selection
                                                                                              : wxNOT_FOUND);
}

// The reverse of SetList. With nothing chosen, selection becomes wxNOT_FOUND (-1), which SetList
// turns into no selection again.
void ReadList(wxChoice* c, MailFtpList& list) {
    list.entries.clear();
    for (unsigned i = 0; i < c->GetCount(); ++i) list.entries.push_back(ToU16String(c->GetString(i)));
    list.selection = c->GetSelection();
}

}  // namespace

CMailFtpPageWnd::CMailFtpPageWnd(wxWindow* parent, CMailFtpPage& model) : CSettingsPageWnd(parent, model), m_page(model) {
    // The grid takes the left half, the group the right half.
    wxSizer* top = GetSizer();
    // Detach only takes the holder out of the sizer and leaves the window alive; it has to come
    // first, because a window may sit in one sizer at a time.
    top->Detach(GridHolder());
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(GridHolder(), 1, wxEXPAND | wxRIGHT, 6);
    auto* column = new wxBoxSizer(wxVERTICAL);
    BuildGroup(column);
    row->Add(column, 0, wxEXPAND);
    top->Insert(0, row, 1, wxEXPAND | wxTOP | wxLEFT | wxRIGHT, 2);
    // BuildGroup has given the font to the edits only; this pass also reaches the choices and the
    // check box.
    if (g_fontApp.IsOk())
        for (auto& [id, w] : m_controls) w->SetFont(g_fontApp);
    GridHolder()->Bind(wxEVT_PG_CHANGED, &CMailFtpPageWnd::OnItemChanged, this);
    // Registered only now that BuildGroup has filled the maps, since the view's methods index
    // m_controls and m_labels without checking for a missing widget.
    m_page.SetPageView(this);
    // Called here because a virtual call from the base constructor cannot reach this class's
    // override, and the items need the properties made here.
    OnGridBuilt();
    // A page that has loaded already fills the group at once; otherwise the optional fields stay
    // hidden as BuildGroup left them.
    if (m_page.m_nLoaded) m_page.ShowMailFtp();
}

// The model is held by reference and not owned, so it must drop its pointer to this view before
// the window is gone.
CMailFtpPageWnd::~CMailFtpPageWnd() { m_page.SetPageView(nullptr); }

// Creates the group's widgets and files them by id. ReadControls and ShowControls depend on each
// id being present in m_controls with the widget type they cast to, so a control added here needs
// its line in both.
void CMailFtpPageWnd::BuildGroup(wxSizer* column) {
    auto edit = [this](wxWindow* parent, int id, long style = 0) {
        auto* t = new wxTextCtrl(parent, id, wxString(), wxDefaultPosition, wxSize(200, -1), style);
        // The font is set before the height is pinned, so that PinEditHeight sees the font the
        // edit will use.
        if (g_fontApp.IsOk()) t->SetFont(g_fontApp);
        PinEditHeight(t);
        m_controls[id] = t;
        return t;
    };
    auto label = [this](wxWindow* parent, int id, uint32_t textId) {
        auto* l = new wxStaticText(parent, id, ResText(textId));
        // Only labels that are shown and hidden together with their control have an id of their
        // own; the rest stay visible and need no entry.
        if (id != wxID_ANY) m_labels[id] = l;
        return l;
    };
    auto* mailBox = new wxStaticBoxSizer(wxVERTICAL, this, ResText(IDS_LBL_MAIL_SETTINGS));
    // The controls are children of the static box rather than of the page, which is the parent
    // wxStaticBoxSizer is meant to work with.
    wxWindow* mp = mailBox->GetStaticBox();
    auto* mg = new wxFlexGridSizer(2, 4, 6);
    mg->Add(label(mp, wxID_ANY, IDS_LBL_SMTP_SERVER), 0, wxALIGN_CENTER_VERTICAL);
    mg->Add(edit(mp, IDC_SMTP_SERVER));
    mg->Add(label(mp, wxID_ANY, IDS_LBL_SMTP_PORT), 0, wxALIGN_CENTER_VERTICAL);
    mg->Add(edit(mp, IDC_SMTP_PORT));
    mg->Add(label(mp, wxID_ANY, IDS_LBL_SENDER_NAME), 0, wxALIGN_CENTER_VERTICAL);
    mg->Add(edit(mp, IDC_SENDER_NAME));
    mg->Add(label(mp, wxID_ANY, IDS_LBL_SENDER_ADDRESS), 0, wxALIGN_CENTER_VERTICAL);
    mg->Add(edit(mp, IDC_SENDER_ADDR));
    mg->Add(label(mp, wxID_ANY, IDS_LBL_USER_AUTH), 0, wxALIGN_CENTER_VERTICAL);
    auto* auth = new wxChoice(mp, IDC_SMTP_AUTH);
    m_controls[IDC_SMTP_AUTH] = auth;
    mg->Add(auth);
    mg->Add(label(mp, IDC_LBL_AUTH_ID, IDS_LBL_USER_ID), 0, wxALIGN_CENTER_VERTICAL);
    mg->Add(edit(mp, IDC_SMTP_AUTH_ID));
    mg->Add(label(mp, IDC_LBL_AUTH_PASS, IDS_LBL_PASSWORD), 0, wxALIGN_CENTER_VERTICAL);
    mg->Add(edit(mp, IDC_SMTP_AUTH_PASS, wxTE_PASSWORD));
    mg->Add(label(mp, IDC_LBL_POP_SERVER, IDS_LBL_POP3_SERVER), 0, wxALIGN_CENTER_VERTICAL);
    mg->Add(edit(mp, IDC_POP_SERVER));
    mg->Add(label(mp, IDC_LBL_POP_ID, IDS_LBL_USER_ID), 0, wxALIGN_CENTER_VERTICAL);
    mg->Add(edit(mp, IDC_POP_ID));
    mg->Add(label(mp, IDC_LBL_POP_PASS, IDS_LBL_PASSWORD), 0, wxALIGN_CENTER_VERTICAL);
    mg->Add(edit(mp, IDC_POP_PASS, wxTE_PASSWORD));
    mg->Add(label(mp, IDC_LBL_MAIL_ENCODE, IDS_LBL_ENCODE), 0, wxALIGN_CENTER_VERTICAL);
    auto* mailEnc = new wxChoice(mp, IDC_MAIL_ENCODE);
    m_controls[IDC_MAIL_ENCODE] = mailEnc;
    mg->Add(mailEnc);
    mailBox->Add(mg, 0, wxALL, 4);
    column->Add(mailBox, 0, wxEXPAND | wxBOTTOM, 4);

    auto* ftpBox = new wxStaticBoxSizer(wxVERTICAL, this, ResText(IDS_LBL_FTP_SETTINGS));
    wxWindow* fp = ftpBox->GetStaticBox();
    auto* fg = new wxFlexGridSizer(2, 4, 6);
    fg->Add(label(fp, wxID_ANY, IDS_LBL_FTP_SERVER), 0, wxALIGN_CENTER_VERTICAL);
    fg->Add(edit(fp, IDC_FTP_SERVER));
    fg->Add(label(fp, wxID_ANY, IDS_LBL_USER_ID), 0, wxALIGN_CENTER_VERTICAL);
    fg->Add(edit(fp, IDC_FTP_ID));
    fg->Add(label(fp, wxID_ANY, IDS_LBL_PASSWORD), 0, wxALIGN_CENTER_VERTICAL);
    fg->Add(edit(fp, IDC_FTP_PASS, wxTE_PASSWORD));
    fg->Add(label(fp, wxID_ANY, IDS_LBL_FTP_PORT), 0, wxALIGN_CENTER_VERTICAL);
    fg->Add(edit(fp, IDC_FTP_PORT));
    ftpBox->Add(fg, 0, wxALL, 4);
    auto* pasv = new wxCheckBox(fp, IDC_FTP_PASV, ResText(IDS_LBL_USE_PASV));
    m_controls[IDC_FTP_PASV] = pasv;
    ftpBox->Add(pasv, 0, wxALL, 4);
    auto* eg = new wxFlexGridSizer(2, 4, 6);
    eg->Add(label(fp, IDC_LBL_FTP_ENCODE, IDS_LBL_ENCODE), 0, wxALIGN_CENTER_VERTICAL);
    auto* ftpEnc = new wxChoice(fp, IDC_FTP_ENCODE);
    m_controls[IDC_FTP_ENCODE] = ftpEnc;
    eg->Add(ftpEnc);
    ftpBox->Add(eg, 0, wxALL, 4);
    column->Add(ftpBox, 0, wxEXPAND);

    // Typing takes at most what the device holds; ports are digits only. A
    // longer value from the device is shown whole and meets the group's checks.
    for (int id : {IDC_SMTP_SERVER, IDC_SENDER_NAME, IDC_SENDER_ADDR, IDC_SMTP_AUTH_ID, IDC_SMTP_AUTH_PASS,
                   IDC_POP_SERVER, IDC_POP_ID, IDC_POP_PASS, IDC_FTP_SERVER, IDC_FTP_ID, IDC_FTP_PASS})
        LimitTyping(static_cast<wxTextCtrl*>(m_controls[id]), 64);
    // Five characters are enough for the highest port, 65535, but they also admit 99999, so the
    // range is not settled by typing.
    for (int id : {IDC_SMTP_PORT, IDC_FTP_PORT}) {
        auto* t = static_cast<wxTextCtrl*>(m_controls[id]);
        LimitTyping(t, 5);
        t->Bind(wxEVT_CHAR, [](wxKeyEvent& e) {
            const int k = e.GetKeyCode();
            // Returning without Skip swallows the key. This hits printable ASCII other than
            // digits: 'a' (97) is dropped and '7' (55) passes. Codes below space, such as
            // Backspace (8), and the special keys from WXK_DELETE upwards, such as the arrows,
            // still reach the edit.
            if (k >= WXK_SPACE && k < WXK_DELETE && (k < '0' || k > '9')) return;
            e.Skip();
        });
    }
    // Which login fields a method needs is the model's matter; this window only applies
    // smtpAuthShown and popShown in ShowControls.
    auth->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { m_page.OnCbnSelchangeSmtpAuth(); });
    // Hidden until the group is shown.
    for (int id : {IDC_SMTP_AUTH_ID, IDC_SMTP_AUTH_PASS, IDC_POP_SERVER, IDC_POP_ID, IDC_POP_PASS, IDC_MAIL_ENCODE,
                   IDC_FTP_ENCODE})
        m_controls[id]->Hide();
    // m_labels holds just the labels of the seven controls hidden above, so each label disappears
    // with its control.
    for (auto& [id, l] : m_labels) l->Hide();
}

// Gives null for an id that has no property in the present grid; the pointer is good only until
// OnGridBuilt clears the grid.
wxPGProperty* CMailFtpPageWnd::PropertyOf(int id) const {
    auto it = m_items.find(id);
    return it == m_items.end() ? nullptr : it->second;
}

// Uses find because operator[] would add a null entry for an unknown id.
wxWindow* CMailFtpPageWnd::Control(int id) const {
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

// Chooses the property class, first by the page's special treatment of the item and then by its
// kind. The property starts out empty or at 0; SyncItem gives it the value, marks and visibility
// once it is in the grid.
wxPGProperty* CMailFtpPageWnd::MakeItemProperty(const CPageItem& item) {
    const wxString name = ToWxString(item.m_strCaption);
    const wxString desc = ToWxString(item.m_strDescription);
    switch (m_page.ItemUi(item.m_nId)) {
    case MailFtpItemUi::SendTime:
        return new CNotifyingSchedule<CBasePgpDLTime_DlTm>(name, desc, *this);
    case MailFtpItemUi::SendInterval:
        return new CNotifyingSchedule<CBasePgpDLTime_DlItv>(name, desc, *this);
    case MailFtpItemUi::Limit: {
        auto* p = new CBasePgpStr_Limit(name, desc);
        p->m_pnOutside = m_page.ItemOutsideFlag(item.m_nId);
        return p;
    }
    // Plain leaves the switch, so the item's kind decides below; the cases above return whatever
    // the kind is.
    case MailFtpItemUi::Plain:
        break;
    }
    if (item.m_kind == PageItemKind::DropDown) {
        auto* p = new CBasePgpDropDown_Dd(name, 0, desc);
        p->SetOptions(item.m_options);
        return p;
    }
    if (item.m_kind == PageItemKind::Password) return new CBasePgpStr_Passwd(name, wxString(), desc);
    return new CBasePgpStr_Str(name, wxString(), desc);
}

// Builds the grid anew from the model's items, in their order. Pointers from PropertyOf obtained
// before this call are no longer valid.
void CMailFtpPageWnd::OnGridBuilt() {
    m_bSyncing = true;
    Grid()->Clear();
    // Clear has deleted the properties, so the map must be emptied with it or it would keep
    // dangling pointers.
    m_items.clear();
    for (const CPageItem& item : m_page.Items()) {
        wxPGProperty* made = MakeItemProperty(item);
        // The name is built from the id before the item is appended, so items with equal captions
        // remain distinct in the grid.
        made->SetName(ItemName(item.m_nId));
        wxPGProperty* p = Grid()->Append(made);
        m_items[item.m_nId] = p;
        SyncItem(item, p);
    }
    m_bSyncing = false;
    Grid()->Refresh();
}

// Updates the existing properties in place without adding or removing any; an item that has no
// property is passed over.
void CMailFtpPageWnd::OnGridChanged() {
    m_bSyncing = true;
    for (const CPageItem& item : m_page.Items())
        if (wxPGProperty* p = PropertyOf(item.m_nId)) SyncItem(item, p);
    m_bSyncing = false;
    Grid()->Refresh();
}

// Brings one property in line with its model item. Callers set m_bSyncing around it, so that a
// change notice caused by these writes is not taken for user input.
void CMailFtpPageWnd::SyncItem(const CPageItem& item, wxPGProperty* p) {
    if (p->GetLabel() != ToWxString(item.m_strCaption)) p->SetLabel(ToWxString(item.m_strCaption));
    if (const auto* n = std::get_if<int32_t>(&item.m_value)) {
        // Stored as long because that is the variant type Deliver looks for when it reads a
        // drop-down back.
        p->SetValue(wxVariant(static_cast<long>(*n)));
    } else {
        const wxString text = ToWxString(std::get<std::u16string>(item.m_value));
        // A limit item also keeps its text and box state in members; these are set first, so they
        // are current by the time SetValue runs.
        if (auto* limit = dynamic_cast<CBasePgpStr_Limit*>(p)) {
            limit->m_strText = std::get<std::u16string>(item.m_value);
            limit->m_nCheck = m_page.ItemCheck(item.m_nId);
        }
        p->SetValue(wxVariant(text));
    }
    // Only a page that is a CSetSendRecData can supply the device clock; on the other pages the
    // interval item gets none from here.
    if (auto* interval = dynamic_cast<CBasePgpDLItval*>(p))
        if (const auto* rec = dynamic_cast<const CSetSendRecData*>(&m_page))
            interval->SetDeviceClock(rec->DeviceClock(), rec->ClockReceived());
    p->Hide(!item.m_bVisible);
    // Properties that are not marked items have no change mark to show, and among the marked ones
    // only those with availability take it over.
    if (CBasePgpMark* mark = CBasePGCtrl::AsItem(p)) {
        mark->m_nChangeMark = item.m_nChangeMark;
        if (auto* avail = dynamic_cast<CBasePgpAvail*>(mark)) avail->m_nAvailability = item.m_nAvailability;
        mark->Redraw();
    }
}

// Takes one edited property to the model. A property without an id, or whose id the page does not
// know, is ignored.
void CMailFtpPageWnd::Deliver(wxPGProperty* p) {
    const std::optional<int> found = ItemIdOf(p);
    const CPageItem* item = found ? m_page.FindItem(*found) : nullptr;
    if (!item) return;
    const int id = *found;
    // The mode and channel rules read the boxes of the other limits too.
    PassLimitChecks(m_page);
    const wxVariant v = p->GetValue();
    PageValue entered;
    // A drop-down holding the long 2 is delivered as int32_t 2; other values, including a
    // drop-down that holds text, go as a string.
    if (item->m_kind == PageItemKind::DropDown && v.GetType() == "long")
        entered = static_cast<int32_t>(v.GetLong());
    else
        entered = ToU16String(v.GetString());
    m_page.OnPropertyChanged(id, entered);
    // Item and property are looked up again, because handling the change may have rebuilt either
    // set and left item and p dangling. Syncing then shows the value the model holds, even where
    // it differs from the one entered.
    if (const CPageItem* now = m_page.FindItem(id))
        if (wxPGProperty* prop = PropertyOf(id)) {
            // Both callers enter Deliver only while the flag is false, so clearing it afterwards
            // restores the earlier state.
            m_bSyncing = true;
            SyncItem(*now, prop);
            m_bSyncing = false;
        }
}

void CMailFtpPageWnd::OnItemChanged(wxPropertyGridEvent& event) {
    if (m_bSyncing) return;
    Deliver(event.GetProperty());
}

void CMailFtpPageWnd::OnScheduleChanged(wxPGProperty* p) {
    if (!m_bSyncing) Deliver(p);
}

// Overwrites the page's control values with what the widgets hold, hidden ones included. The shown
// flags are not touched, since they belong to the model.
void CMailFtpPageWnd::ReadControls(CMailFtpPage& page) {
    // A new check: what an earlier one named no longer counts.
    m_refusalFocus.reset();
    MailFtpControls& c = page.Controls();
    auto text = [this](int id) { return ToU16String(static_cast<wxTextCtrl*>(m_controls[id])->GetValue()); };
    c.smtpServer = text(IDC_SMTP_SERVER);
    c.smtpPort = text(IDC_SMTP_PORT);
    c.senderName = text(IDC_SENDER_NAME);
    c.senderAddr = text(IDC_SENDER_ADDR);
    ReadList(static_cast<wxChoice*>(m_controls[IDC_MAIL_ENCODE]), c.mailEncode);
    ReadList(static_cast<wxChoice*>(m_controls[IDC_SMTP_AUTH]), c.auth);
    c.authId = text(IDC_SMTP_AUTH_ID);
    c.authPass = text(IDC_SMTP_AUTH_PASS);
    c.popServer = text(IDC_POP_SERVER);
    c.popId = text(IDC_POP_ID);
    c.popPass = text(IDC_POP_PASS);
    c.ftpServer = text(IDC_FTP_SERVER);
    c.ftpId = text(IDC_FTP_ID);
    c.ftpPass = text(IDC_FTP_PASS);
    c.ftpPort = text(IDC_FTP_PORT);
    ReadList(static_cast<wxChoice*>(m_controls[IDC_FTP_ENCODE]), c.ftpEncode);
    c.pasv = static_cast<wxCheckBox*>(m_controls[IDC_FTP_PASV])->GetValue();
    // A limit's box may have been clicked without an edit.
    PassLimitChecks(page);
}

// The box state lives in the limit property until it is copied here, so this has to run before the
// model judges any limit.
void CMailFtpPageWnd::PassLimitChecks(CMailFtpPage& page) {
    for (const auto& [id, p] : m_items)
        if (auto* limit = dynamic_cast<CBasePgpStr_Limit*>(p)) page.SetItemCheck(id, limit->m_nCheck);
}

// Writes the page's control values into the widgets, then shows or hides the optional fields by
// the model's flags. Values are set for hidden fields too, so a field that appears later already
// has its text.
void CMailFtpPageWnd::ShowControls(const CMailFtpPage& page) {
    const MailFtpControls& c = page.Controls();
    auto set = [this](int id, const std::u16string& v) {
        PutText(static_cast<wxTextCtrl*>(m_controls[id]), ToWxString(v));
    };
    set(IDC_SMTP_SERVER, c.smtpServer);
    set(IDC_SMTP_PORT, c.smtpPort);
    set(IDC_SENDER_NAME, c.senderName);
    set(IDC_SENDER_ADDR, c.senderAddr);
    SetList(static_cast<wxChoice*>(m_controls[IDC_MAIL_ENCODE]), c.mailEncode);
    SetList(static_cast<wxChoice*>(m_controls[IDC_SMTP_AUTH]), c.auth);
    set(IDC_SMTP_AUTH_ID, c.authId);
    set(IDC_SMTP_AUTH_PASS, c.authPass);
    set(IDC_POP_SERVER, c.popServer);
    set(IDC_POP_ID, c.popId);
    set(IDC_POP_PASS, c.popPass);
    set(IDC_FTP_SERVER, c.ftpServer);
    set(IDC_FTP_ID, c.ftpId);
    set(IDC_FTP_PASS, c.ftpPass);
    set(IDC_FTP_PORT, c.ftpPort);
    SetList(static_cast<wxChoice*>(m_controls[IDC_FTP_ENCODE]), c.ftpEncode);
    static_cast<wxCheckBox*>(m_controls[IDC_FTP_PASV])->SetValue(c.pasv);
    for (int id : {IDC_SMTP_AUTH_ID, IDC_SMTP_AUTH_PASS}) m_controls[id]->Show(c.smtpAuthShown);
    for (int id : {IDC_LBL_AUTH_ID, IDC_LBL_AUTH_PASS}) m_labels[id]->Show(c.smtpAuthShown);
    for (int id : {IDC_POP_SERVER, IDC_POP_ID, IDC_POP_PASS}) m_controls[id]->Show(c.popShown);
    for (int id : {IDC_LBL_POP_SERVER, IDC_LBL_POP_ID, IDC_LBL_POP_PASS}) m_labels[id]->Show(c.popShown);
    // An encoding list is both hidden and disabled when it does not apply, and its label follows
    // the same flag.
    m_controls[IDC_MAIL_ENCODE]->Show(c.mailEncode.shown);
    m_controls[IDC_MAIL_ENCODE]->Enable(c.mailEncode.shown);
    m_labels[IDC_LBL_MAIL_ENCODE]->Show(c.mailEncode.shown);
    m_controls[IDC_FTP_ENCODE]->Show(c.ftpEncode.shown);
    m_controls[IDC_FTP_ENCODE]->Enable(c.ftpEncode.shown);
    m_labels[IDC_LBL_FTP_ENCODE]->Show(c.ftpEncode.shown);
    // Hidden widgets take no room in the sizers, so the page is laid out again first and the frame
    // is fitted afterwards.
    Layout();
    FitFrameToPages(this);
}

void CMailFtpPageWnd::FocusControl(int id) {
    // The box that reports the failure, and the click on another page that
    // led to it, take the focus meanwhile: it comes back once they are done.
    m_refusalFocus = id;
    // An id without a control is still remembered, but no focus moves for it.
    wxWindow* w = Control(id);
    if (!w) return;
    w->SetFocus();
    if (auto* t = dynamic_cast<wxTextCtrl*>(w)) {
        // Scrolled first: GTK moves the caret to the position shown,
        // which would clear the selection.
        t->ShowPosition(t->GetLastPosition());
        // With everything selected, the next typing replaces the refused text.
        t->SelectAll();
    }
}

void CMailFtpPageWnd::FocusAfterFailedCheck() {
    if (!m_refusalFocus) return;
    // Copied out first, because FocusControl writes to m_refusalFocus itself.
    const int id = *m_refusalFocus;
    FocusControl(id);
    // Reset comes last: FocusControl has just set the id again, and without this the next call
    // would pull the focus back once more.
    m_refusalFocus.reset();
}
