/*
 * Shows a settings page model as a property grid with its buttons, and serves as the base of pages
 * with their own controls. OnGridBuilt makes one property per model item and remembers it by id,
 * and OnGridChanged refreshes those rows without making new ones. An edit travels the other way:
 * OnPropertyChanged turns the grid's value into a PageValue, gives it to the model and then shows
 * what the model made of it. m_bSyncing separates the two directions, so that values written by
 * the window are not taken for the user's edits.
 */
#include "pages/SettingsPageWnd.h"

#include <wx/sizer.h>

#include "platform/StringIds.h"
#include "ui/AppFont.h"
#include "ui/BasePgpDropDown.h"
#include "ui/BasePgpValue.h"
#include "ui/Teardown.h"
#include "ui/WxText.h"

namespace {

// Numbers go in as long, the type that OnPropertyChanged looks for on the way back.
wxVariant ToVariant(const PageValue& v) {
    if (const auto* n = std::get_if<int32_t>(&v)) return wxVariant(static_cast<long>(*n));
    return wxVariant(ToWxString(std::get<std::u16string>(v)));
}

// Rows of the description area under the grid: the overview page shows none,
// the clock page one fewer for its own controls.
int DescriptionRows(int pageCode) {
    switch (pageCode) {
    case PAGE_DSPLIST: return 0;
    case PAGE_CLOCK: return 4;
    default: return 5;
    }
}

void SetFontDeep(wxWindow* w) {
    if (!g_fontApp.IsOk()) return;
    w->SetFont(g_fontApp);
    for (wxWindow* child : w->GetChildren()) SetFontDeep(child);
}

}  // namespace

CSettingsPageWnd::CSettingsPageWnd(wxWindow* parent, CSettingsPageModel& model)
    : wxPanel(parent, wxID_ANY), m_model(model) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    // On pages without a grid m_pGrid stays null, and the methods that use the grid test for it.
    if (model.Traits().gridPage) {
        m_pHolder = new CBasePGDescHolder(this, DescriptionRows(model.PageCode()),
                                          wxPG_DEFAULT_STYLE | wxPG_SPLITTER_AUTO_CENTER | wxBORDER_SIMPLE);
        m_pGrid = m_pHolder->Grid();
        // The grid scrolls: its rows do not make the page taller than the
        // template's page, which the sheet gives it at least.
        m_pHolder->SetMinSize(wxSize(-1, 0));
        top->Add(m_pHolder, 1, wxEXPAND | wxTOP, 2);
        // The holder sends the grid's events.
        m_pHolder->Bind(wxEVT_PG_CHANGED, &CSettingsPageWnd::OnPropertyChanged, this);
    } else {
        // Filler for an empty page; a derived page may replace the sizer's contents with its own.
        top->AddStretchSpacer(1);
    }
    // The overview page has no buttons; the clock, recording and send-test
    // pages bring their own with their content.
    const int code = model.PageCode();
    // m_pSend is set only in this branch, so it stays null on the other pages and EnableActions
    // has to test it.
    if (model.Traits().gridPage && code != PAGE_DSPLIST && code != PAGE_CLOCK) {
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        auto* help = new wxButton(this, IDC_HELP, ResText(IDS_BTN_HELP));
        auto* guide = new wxButton(this, IDC_OPERATION_GUIDE, ResText(IDS_BTN_OPERATION_GUIDE));
        m_pSend = new wxButton(this, IDC_SEND_SETTINGS, ResText(IDS_BTN_SEND_SETTINGS));
        buttons->Add(help, 0, wxRIGHT, 4);
        buttons->Add(guide, 0);
        buttons->AddStretchSpacer(1);
        buttons->Add(m_pSend, 0);
        top->Add(buttons, 0, wxEXPAND | wxALL, 6);
        help->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_model.OnBnClickedHelp(); });
        guide->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_model.OnBnClickedOperationGuide(); });
        m_pSend->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            m_model.OnBnClickedSendSettings();
            // Once the click is over: the button takes the focus back as it ends.
            CallAfter([this] { FocusAfterFailedCheck(); });
        });
    }
    SetSizer(top);
    // Must come after the last control is made, since it reaches only children that exist.
    SetFontDeep(this);
    m_model.SetView(this);
    // In a constructor this calls the version of this class, not an override. A derived page has
    // to do its own part again in its own constructor.
    OnGridBuilt();
}

CSettingsPageWnd::~CSettingsPageWnd() {
    // The grid would commit an open editor while it goes, after the members.
    QuietenForTeardown(this);
    // The model outlives the window and must not call a view that is gone.
    m_model.SetView(nullptr);
}

wxPGProperty* CSettingsPageWnd::PropertyOf(int id) const {
    auto it = m_props.find(id);
    return it == m_props.end() ? nullptr : it->second;
}

// Searches the model's current items, so a property whose item has left the model gives no id.
std::optional<int> CSettingsPageWnd::ItemIdOf(const wxPGProperty* p) const {
    if (!p) return std::nullopt;
    for (const CPageItem& item : m_model.Items())
        if (PropertyOf(item.m_nId) == p) return item.m_nId;
    return std::nullopt;
}

// Returns the id of the item whose edit was committed, or nothing if no editor is open or its text
// was not changed.
std::optional<int> CSettingsPageWnd::CommitOpenEdit() {
    if (!m_pGrid || !m_pGrid->GetEditorControl() || !m_pGrid->IsEditorsValueModified()) return std::nullopt;
    // Read before the commit, because the commit can lead through OnPropertyChanged to a rebuilt
    // grid, where the old selection no longer exists.
    const std::optional<int> id = ItemIdOf(m_pGrid->GetSelection());
    m_pGrid->CommitChangesFromEditor();
    return id;
}

void CSettingsPageWnd::EnableActions(bool enable) {
    if (m_pSend) m_pSend->Enable(enable);
}

// The values given here are only initial ones; SyncItem puts in the real ones. The grid owns the
// property once OnGridBuilt has appended it.
wxPGProperty* CSettingsPageWnd::MakeProperty(const CPageItem& item) {
    const wxString label = ToWxString(item.m_strCaption);
    const wxString desc = ToWxString(item.m_strDescription);
    wxPGProperty* p = nullptr;
    switch (item.m_kind) {
    case PageItemKind::Int:
        p = new CBasePgpInt_Val(label, 0, desc);
        break;
    case PageItemKind::Password:
        p = new CBasePgpStr_Passwd(label, wxString(), desc);
        break;
    case PageItemKind::DropDown: {
        auto* d = new CBasePgpDropDown_Dd(label, 0, desc);
        // The options have to be in place before SyncItem sets a value that refers to one of them.
        d->SetOptions(item.m_options);
        p = d;
        break;
    }
    case PageItemKind::Text:
    default:
        p = new CBasePgpStr_Str(label, wxString(), desc);
        break;
    }
    p->SetName(ItemName(item.m_nId));
    return p;
}

void CSettingsPageWnd::OnGridBuilt() {
    if (!m_pGrid) return;
    m_bSyncing = true;
    m_pGrid->Clear();
    // Clear has deleted the properties, so the stored pointers must go with them.
    m_props.clear();
    for (const CPageItem& item : m_model.Items()) {
        wxPGProperty* p = m_pGrid->Append(MakeProperty(item));
        m_props[item.m_nId] = p;
        SyncItem(item, p);
    }
    m_bSyncing = false;
    m_pGrid->Refresh();
}

// Keeps the rows and refreshes their contents. An item that has no row yet is passed over until
// the next OnGridBuilt.
void CSettingsPageWnd::OnGridChanged() {
    if (!m_pGrid) return;
    m_bSyncing = true;
    for (const CPageItem& item : m_model.Items())
        if (wxPGProperty* p = PropertyOf(item.m_nId)) SyncItem(item, p);
    m_bSyncing = false;
    m_pGrid->Refresh();
}

void CSettingsPageWnd::SyncItem(const CPageItem& item, wxPGProperty* p) {
    // wxPGProperty::SetValue is not virtual, so the type of the pointer decides which SetValue
    // runs.
    if (auto* n = dynamic_cast<CBasePgpInt*>(p))
        n->SetValue(ToVariant(item.m_value));
    else
        p->SetValue(ToVariant(item.m_value));
    p->Hide(!item.m_bVisible);
    // Only properties that carry a mark take the change mark, and only some of those an
    // availability as well.
    if (CBasePgpMark* mark = CBasePGCtrl::AsItem(p)) {
        mark->m_nChangeMark = item.m_nChangeMark;
        if (auto* avail = dynamic_cast<CBasePgpAvail*>(mark)) avail->m_nAvailability = item.m_nAvailability;
        mark->Redraw();
    }
}

void CSettingsPageWnd::OnPropertyChanged(wxPropertyGridEvent& event) {
    if (m_bSyncing) return;
    wxPGProperty* p = event.GetProperty();
    const std::optional<int> found = ItemIdOf(p);
    if (!found) return;
    const int id = *found;
    const CPageItem* item = m_model.FindItem(id);
    if (!item) return;
    const wxVariant v = p->GetValue();
    PageValue entered;
    // A number or list item normally arrives as a long. Another type is passed on as text, and the
    // model decides what to do with it.
    if (item->m_kind == PageItemKind::Int || item->m_kind == PageItemKind::DropDown) {
        if (v.GetType() == "long")
            entered = static_cast<int32_t>(v.GetLong());
        else
            entered = ToU16String(v.GetString());
    } else {
        entered = ToU16String(v.GetString());
    }
    // After this call neither item nor p may be used, so both are looked up again by id.
    m_model.OnPropertyChanged(id, entered);
    // The model may have rebuilt or refreshed the grid meanwhile.
    if (const CPageItem* now = m_model.FindItem(id))
        if (wxPGProperty* prop = PropertyOf(id)) {
            m_bSyncing = true;
            // Shows the value the model settled on, which may differ from the one entered.
            SyncItem(*now, prop);
            m_bSyncing = false;
        }
}
