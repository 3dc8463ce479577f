/*
 * Builds the window tree of the settings pages and keeps it in step with the page models. The
 * outer sheet owns the models of both transports; a tab makes its function sheet, a function page
 * its settings sheet, and a settings sheet its page windows, most of them only when first shown.
 * The models do not wait for the windows: they are set up as soon as their function page exists.
 * Page changes run the other way, from the book events to the models, which may refuse them.
 * Enabled states are kept as flags beside the windows, so that a window made late starts in the
 * right state.
 */
#include "pages/SheetSettings.h"

#include "pages/PageWndFactory.h"

#include <wx/config.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include <algorithm>
#include <charconv>

#include <wx/utils.h>

#include "core/comm/CommJob.h"
#include "ui/Browser.h"
#include "ui/DlgPasswd.h"
#include "ui/EventLogWnd.h"
#include "ui/MenuBarKeyboard.h"
#include "ui/MenuCommandId.h"
#include "ui/MessageBox.h"
#include "ui/ProgressBox.h"
#include "ui/Teardown.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "ui/AppFont.h"
#include "ui/BookPages.h"
#include "ui/WxText.h"
#include "ui/MainFrame.h"

namespace {

// Indexed by the function number, so the order of the entries has to follow the FUNC_ constants.
constexpr uint32_t kUsbFuncCaptions[FUNC_COUNT] = {IDS_FUNC_BASE, IDS_FUNC_USB_CLOCK, IDS_FUNC_USB_RECORDING,
                                                   IDS_FUNC_USB_TEST};
constexpr uint32_t kLanFuncCaptions[FUNC_COUNT] = {IDS_FUNC_BASE, IDS_FUNC_LAN_CLOCK, IDS_FUNC_LAN_RECORDING,
                                                   IDS_FUNC_LAN_TEST};
constexpr int IDC_ADDRESS_LIST = 1000;
constexpr int IDC_LAN_STATUS = 1080;


// Parsing stops at the first character that is no digit, so "150x" gives 150. An empty text, a
// leading blank, zero, a negative number or one too large for an int gives the fallback.
int ResNumber(uint32_t id, int fallback) {
    const std::u16string s = LoadResString(id);
    std::string a(s.begin(), s.end());
    int v = 0;
    auto r = std::from_chars(a.data(), a.data() + a.size(), v);
    return r.ec == std::errc() && v > 0 ? v : fallback;
}

// A scale that is zero or negative counts as 1.0, so a width multiplied by it cannot collapse.
double ScaleX() { return g_dScaleX > 0 ? g_dScaleX : 1.0; }

// Reaches only the children that exist at the time of the call. That is why windows made later,
// such as the page windows in PageWnd, get a call of their own.
void SetFontDeep(wxWindow* w) {
    if (!g_fontApp.IsOk()) return;
    w->SetFont(g_fontApp);
    for (wxWindow* child : w->GetChildren()) SetFontDeep(child);
}

// Alt alone puts the keyboard on the main frame's menu bar, also from deep
// inside a nested page, except from the pages that keep Alt.
bool AltForMenuFrom(wxWindow* focus) {
    for (wxWindow* w = focus; w && !w->IsTopLevel(); w = w->GetParent()) {
        // Walking outwards from the focus, a page is met before the sheet that holds it, so the
        // page's own answer wins over the plain yes of the sheet.
        if (auto* page = dynamic_cast<CSettingsPageWnd*>(w)) return AltGoesToMenuBar(page->Model().PageCode());
        if (dynamic_cast<CSettingsSheet*>(w) || dynamic_cast<CBaseNetBase*>(w)) return true;
    }
    return false;
}

void WatchAltKey(wxWindow* w) { WatchLoneAlt(wxDynamicCast(wxGetTopLevelParent(w), wxFrame), &AltForMenuFrom); }

// Reads the keys at the moment of the call: one key of the chord already let go makes it false.
bool HiddenControlsChordHeld() {
    for (char key : kHiddenControlsKeys)
        if (!wxGetKeyState(static_cast<wxKeyCode>(key))) return false;
    return true;
}

// The order is that of the rows in the sheet's list, and the position of a code is the index used
// for its model, frame and window. The first page is the one on view.
std::vector<int> SheetCodes(int func) {
    switch (func) {
    case FUNC_BASE:
        return {PAGE_DEVICE, PAGE_NETWORK, PAGE_BROWSER, PAGE_CURRENT, PAGE_ALARM, PAGE_SENDRECDATA, PAGE_DSPLIST};
    case FUNC_TIME:
        return {PAGE_CLOCK};
    case FUNC_REC:
        return {PAGE_RECORDING};
    default:
        return {PAGE_TEST};
    }
}

}  // namespace

// ---- settings sheets ----

CSettingsSheet::CSettingsSheet(wxWindow* parent, CSettingsPageSet& pages, const std::vector<int>& codes,
                               bool pagesSetUp, bool measureFrameWidth)
    : wxListbook(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLB_LEFT) {
    // The fraction is cut off: 150 at a scale of 1.25 is 187.5 and gives 187.
    const int nav = static_cast<int>(ResNumber(IDS_NAV_WIDTH, 150) * ScaleX());
    GetListView()->SetMinSize(wxSize(nav, -1));
    GetListView()->SetSize(wxSize(nav, -1));
    for (int code : codes) {
        CSettingsPageModel& model = pages.Page(code);
        auto* frame = new wxPanel(this, wxID_ANY);
        frame->SetSizer(new wxBoxSizer(wxVERTICAL));
        // Dialog units are measured in the window's font, so the font has to be set before the
        // conversion below.
        if (g_fontApp.IsOk()) frame->SetFont(g_fontApp);
        // The page size of the templates (451 x 302 dialog units).
        frame->SetMinSize(frame->ConvertDialogToPixels(wxSize(451, 302)));
        // The three vectors run parallel to the list's page numbers and grow together; a null
        // window marks a page not made yet. They are filled before AddPage, whose last argument
        // selects the page when it is the first one.
        m_models.push_back(&model);
        m_frames.push_back(frame);
        m_wnds.push_back(nullptr);
        AddPage(frame, ToWxString(model.Caption()), m_wnds.size() == 1);
    }
    // The first page is the one on view.
    if (!m_wnds.empty()) PageWnd(0);
    // As tall as a page before the first layout: a resize scrolls the selected
    // row into view, which in a list one row high means scrolling a list the
    // toolkit has not set up yet.
    if (!m_frames.empty()) GetListView()->SetSize(wxSize(nav, m_frames.front()->GetMinSize().y));
    SetFontDeep(this);
    // Every page is activated once, so that each is shown from now on.
    if (!pagesSetUp) SetUpPages(pages, codes);
    if (measureFrameWidth && !m_frames.empty()) g_nFrameFixedWidth = m_frames[0]->GetMinSize().GetWidth();
    // Bound after the list is filled, so that the selection made while adding pages does not reach
    // the models through these handlers.
    Bind(wxEVT_LISTBOOK_PAGE_CHANGING, &CSettingsSheet::OnChanging, this);
    Bind(wxEVT_LISTBOOK_PAGE_CHANGED, &CSettingsSheet::OnChanged, this);
    WatchAltKey(this);
}

// Makes the window once and hands out the same one afterwards. An index past the last page throws
// from at() before anything is made.
CSettingsPageWnd* CSettingsSheet::PageWnd(size_t i) {
    if (!m_wnds.at(i)) {
        wxPanel* frame = m_frames[i];
        // The frame keeps the templates' page size as the least; a page whose
        // controls need more makes the frame, and the sheets above, that tall.
        auto* wnd = CreateSettingsPageWnd(frame, *m_models[i]);
        frame->GetSizer()->Add(wnd, 1, wxEXPAND);
        SetFontDeep(wnd);
        m_wnds[i] = wnd;
        // EnableActions reaches only windows that exist, so a page made while the actions are off
        // has to be told here.
        if (!m_bActionsEnabled) wnd->EnableActions(false);
        frame->Layout();
        FitFrameToPages(this);
    }
    return m_wnds[i];
}

// The first page is activated once more at the end, so that the model activated last is that of
// the page on view. With the codes A, B, C the order is A, B, C, A; a sheet with one page
// activates it twice.
void CSettingsSheet::SetUpPages(CSettingsPageSet& pages, const std::vector<int>& codes) {
    for (int code : codes) {
        pages.Page(code).OnInitDialog();
        pages.Page(code).OnSetActive();
    }
    if (!codes.empty()) pages.Page(codes.front()).OnSetActive();
}

void CSettingsSheet::EnableActions(bool enable) {
    m_bActionsEnabled = enable;
    for (size_t i = 0; i < m_wnds.size(); ++i)
        if (m_wnds[i]) m_wnds[i]->EnableActions(enable);
}

void CSettingsSheet::OnChanging(wxBookCtrlEvent& event) {
    // Book events travel up through the parent windows, so a book inside a page could arrive here
    // with page numbers that mean nothing to this sheet.
    if (event.GetEventObject() != this) return event.Skip();
    const int old = event.GetOldSelection();
    // Without an old selection (-1) there is no page to ask. Otherwise the page being left may
    // refuse, and the veto then keeps it on view.
    if (old >= 0 && static_cast<size_t>(old) < m_wnds.size() && !m_models[static_cast<size_t>(old)]->OnKillActive()) {
        event.Veto();
        // Once the click or key on the list is over: the list takes the
        // focus as that ends.
        CallAfter([this, old] {
            if (CSettingsPageWnd* wnd = m_wnds[static_cast<size_t>(old)]) wnd->FocusAfterFailedCheck();
        });
        return;
    }
    event.Skip();
}

void CSettingsSheet::OnChanged(wxBookCtrlEvent& event) {
    if (event.GetEventObject() != this) return event.Skip();
    const int sel = event.GetSelection();
    if (sel >= 0 && static_cast<size_t>(sel) < m_wnds.size()) {
        // The window is made first, so that it is there when its model becomes active.
        PageWnd(static_cast<size_t>(sel));
        m_models[static_cast<size_t>(sel)]->OnSetActive();
    }
    event.Skip();
}

// ---- function pages ----

CFuncPage::CFuncPage(wxWindow* parent, CSettingsPageSet& pages, int func, bool measureFrameWidth, bool sheetGrows)
    : wxPanel(parent, wxID_ANY), m_pages(pages), m_nFunc(func), m_bSheetGrows(sheetGrows) {
    m_pTop = new wxBoxSizer(wxVERTICAL);
    SetSizer(m_pTop);
    if (func == FUNC_BASE) {
        m_pSheet = new CSettingsSheet(this, pages, SheetCodes(func), false, measureFrameWidth);
        AddSheet();
    } else {
        // The models are set up now although no sheet is made. MakeSheet therefore passes true for
        // pagesSetUp later; with false the models would be initialised a second time.
        CSettingsSheet::SetUpPages(pages, SheetCodes(func));
    }
    m_bCreated = 1;
}

void CFuncPage::MakeSheet() {
    // CFuncSheet::OnChanged calls this each time a page is shown, so only the first call may make
    // the sheet.
    if (m_pSheet) return;
    m_pSheet = new CSettingsSheet(this, m_pages, SheetCodes(m_nFunc), true, false);
    AddSheet();
    // EnableSheet and EnableActions may have been called while there was no sheet; what they
    // stored is applied now.
    m_pSheet->Enable(m_bSheetEnabled);
    if (!m_bActionsEnabled) m_pSheet->EnableActions(false);
    Layout();
    SizeBookPagesForShow(m_pSheet);
}

void CFuncPage::AddSheet() {
    // Below whatever the page shows above it: the whole rest of the page, or
    // the height its pages need when what is above takes the rest.
    m_pTop->Add(m_pSheet, m_bSheetGrows ? 1 : 0, wxEXPAND | wxTOP, 5);
}

void CFuncPage::EnableSheet(bool enable) {
    m_bSheetEnabled = enable;
    if (m_pSheet) m_pSheet->Enable(enable);
}

void CFuncPage::EnableActions(bool enable) {
    m_bActionsEnabled = enable;
    if (m_pSheet) m_pSheet->EnableActions(enable);
}

namespace {
// The function-local static is constructed on first use, so the hook can be set at any time, and
// one hook serves the LAN pages of all functions.
CBaseNetBase::PasswordHook& PasswordHookRef() {
    static CBaseNetBase::PasswordHook hook;
    return hook;
}
}  // namespace

// The base constructor runs first and, for the basic settings, already makes the sheet. Passing
// false for sheetGrows gives the sheet a proportion of 0 in the sizer, which leaves the spare
// height to the address list.
CBaseNetBase::CBaseNetBase(wxWindow* parent, CSettingsPageSet& pages, int func)
    : CFuncPage(parent, pages, func, false, false),
      m_model(*this),
      m_nTopIndex(m_model.m_nTopIndex),
      m_searchTimer(this, IDT_LAN_SEARCH),
      m_pendingTimer(this, IDT_LAN_SEARCH_PENDING) {
    auto* caption = new wxStaticText(this, wxID_ANY, ResText(IDS_LBL_ADDRESS_LIST_HEADING));
    m_pList = new CLanListCtrl(this, IDC_ADDRESS_LIST);
    m_pStatus = new wxStaticText(this, IDC_LAN_STATUS, ResText(IDS_LBL_LAN_STATUS_NONE));
    // Dark green on pale yellow: the device whose settings the pages show.
    m_pStatus->SetForegroundColour(wxColour(0, 128, 0));
    m_pStatus->SetBackgroundColour(wxColour(255, 255, 220));
    // Inserted at 0, 1 and 2 rather than appended, because the sheet of the basic settings is
    // already in the sizer and has to stay below them.
    m_pTop->Insert(0, caption, 0, wxLEFT | wxTOP, 5);
    // The list takes what the settings sheet leaves.
    m_pTop->Insert(1, m_pList, 1, wxEXPAND | wxLEFT | wxRIGHT, 3);
    m_pTop->Insert(2, m_pStatus, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);
    SetFontDeep(this);
    FitListHeight();
    WatchAltKey(this);

    m_model.m_bCreated = m_bCreated;
    m_pList->InsertColumns();
    m_model.InsertColumns();

    Bind(wxEVT_TIMER, &CBaseNetBase::OnTimer, this);
    m_pList->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& e) { m_model.OnDoubleClick(static_cast<int>(e.GetIndex())); });
    m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) {
        e.Skip();
        if (!m_bSelecting) ShareSelection();
    });
    // The flag is tested when the event arrives, not when the deferred call runs. A deselection
    // caused by ShowRows or SelectRow is dropped here, although the flag is down again by the time
    // a deferred call would run.
    m_pList->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent& e) {
        e.Skip();
        // The generic list deselects before it selects another row; share once it settled.
        if (!m_bSelecting) CallAfter([this] { ShareSelection(); });
    });
    m_pList->Bind(wxEVT_CONTEXT_MENU, &CBaseNetBase::OnContextMenu, this);
    m_pList->onWidthDragged = [this](int column, int width) { m_model.OnColumnWidthChanged(column, width); };
    m_pList->onColumnDragged = [this](int column, int position) { m_model.OnColumnDragged(column, position); };
    // Bound under the same MenuCommandId values that MakeContextMenu gives its items; the id is
    // captured by value, so each handler passes on its own command.
    for (int id : {ID_NETLIST_GETSETTINGS, ID_NETLIST_GETLOG, ID_NETLIST_UPDATE, ID_NETLIST_MANAGE, ID_NETLIST_BROWSER})
        Bind(wxEVT_MENU, [this, id](wxCommandEvent&) { m_model.OnCommand(id); }, MenuCommandId(id));

    // The basic-settings page searches twice when the LAN side is made.
    if (func == FUNC_BASE) m_model.StartInitialSearches();
}

CBaseNetBase::~CBaseNetBase() {
    // The list and the sheet below report to this page while they go.
    QuietenForTeardown(this);
    m_searchTimer.Stop();
    m_pendingTimer.Stop();
    if (m_pSearchBox) m_pSearchBox->Destroy();
    if (m_pLogDsp) m_pLogDsp->Destroy();
    // The other lists must not reach this one any more.
    for (CLanListModel* p : m_model.Peers())
        if (p != &m_model) {
            // LinkLists gives every model the whole set, itself included. With A, B, C and D
            // linked and A going, the others are left with B, C and D, so no list keeps a pointer
            // to a model that is gone.
            std::vector<CLanListModel*> rest;
            for (CLanListModel* q : p->Peers())
                if (q != &m_model) rest.push_back(q);
            p->SetPeers(rest);
        }
}

bool CBaseNetBase::Layout() {
    FitListHeight();
    return CFuncPage::Layout();
}

void CBaseNetBase::FitListHeight() {
    // Its rows and heading are measured once they are laid out; the frame's
    // least height follows.
    const int least = m_pList->HeightForRows(4);
    // Stops here when the height has not changed, so an ordinary layout does not refit the frame,
    // and a layout set off by the refit ends at this check. For that the new minimum has to be
    // stored before FitFrameToPages is called.
    if (least == m_pList->GetMinSize().y) return;
    m_pList->SetMinSize(wxSize(-1, least));
    FitFrameToPages(this);
}

void CBaseNetBase::LinkLists(const std::array<CFuncPage*, FUNC_COUNT>& pages) {
    std::vector<CLanListModel*> models;
    for (CFuncPage* p : pages)
        if (auto* net = dynamic_cast<CBaseNetBase*>(p)) models.push_back(&net->m_model);
    // Each model gets the same set including itself, so code that walks Peers() to reach the
    // others has to leave out its own entry, as the destructor does.
    for (CLanListModel* m : models) m->SetPeers(models);
}

// An empty hook brings the dialog back, as AskPassword tests the hook on every call.
void CBaseNetBase::SetPasswordHook(PasswordHook hook) { PasswordHookRef() = std::move(hook); }

// An item's id is also the number of its caption string, and an id of 0 puts in a separator.
wxMenu* CBaseNetBase::MakeContextMenu(int menu) {
    auto* m = new wxMenu;
    for (int id : LanContextMenuItems(menu)) {
        if (id == 0)
            m->AppendSeparator();
        else
            m->Append(MenuCommandId(id), ResText(static_cast<uint32_t>(id)));
    }
    return m;
}

void CBaseNetBase::ShareSelection() {
    // Selecting rows of the other lists reports selections there too.
    static bool sharing = false;
    // The guard is static because the reports come in on the objects of the other pages, where a
    // member flag of this page would not be seen.
    if (sharing) return;
    sharing = true;
    m_model.ShareSelection();
    sharing = false;
}

// The list reports selections while it is being filled, so the flag has to stay up for the whole
// call; otherwise rows selected by the program would be shared as if the user had picked them.
void CBaseNetBase::ShowRows(const std::vector<LanListRow>& rows, int select) {
    m_bSelecting = true;
    m_pList->ShowRows(rows, select);
    m_bSelecting = false;
}

void CBaseNetBase::SelectRow(int row) {
    m_bSelecting = true;
    m_pList->SelectRow(row);
    m_bSelecting = false;
}

void CBaseNetBase::SetStatusLine(std::u16string_view text) {
    m_pStatus->SetLabel(ToWxString(text));
    m_pStatus->Refresh();
}

void CBaseNetBase::ShowLanStatus() { SetStatusLine(g_strLanStatus); }

// Both timers fire once per start, and starting one that still runs begins its time anew. Other
// ids are ignored.
void CBaseNetBase::StartTimer(int id, int ms) {
    if (id == IDT_LAN_SEARCH) m_searchTimer.StartOnce(ms);
    if (id == IDT_LAN_SEARCH_PENDING) m_pendingTimer.StartOnce(ms);
}

void CBaseNetBase::KillTimer(int id) {
    if (id == IDT_LAN_SEARCH) m_searchTimer.Stop();
    if (id == IDT_LAN_SEARCH_PENDING) m_pendingTimer.Stop();
}

void CBaseNetBase::OnTimer(wxTimerEvent& event) { m_model.OnTimer(event.GetId()); }

wxWindow* CBaseNetBase::ViewWindow() {
    // The loop goes on to the top instead of stopping at the first match, so the outermost
    // settings sheet decides. A page that is in no such sheet falls back to its top-level window.
    wxWindow* view = wxGetTopLevelParent(this);
    for (wxWindow* w = this; w; w = w->GetParent())
        if (dynamic_cast<CSheetSettings*>(w) && w->GetParent()) view = w->GetParent();
    return view;
}

void CBaseNetBase::ShowSearchBox(std::u16string_view text) {
    // One box is kept and reused: later calls only change its text, until DestroySearchBox clears
    // the pointer.
    if (!m_pSearchBox) {
        m_pSearchBox = new CDspMessage;
        // When creation fails the object is deleted directly and the pointer cleared. The search
        // then goes on without a box, and the next call tries again.
        if (!m_pSearchBox->Create(wxGetTopLevelParent(this), ViewWindow())) {
            delete m_pSearchBox;
            m_pSearchBox = nullptr;
            return;
        }
    }
    m_pSearchBox->SetMessage(text);
    m_pSearchBox->Show();
}

void CBaseNetBase::DestroySearchBox() {
    if (!m_pSearchBox) return;
    m_pSearchBox->Destroy();
    m_pSearchBox = nullptr;
}

void CBaseNetBase::ShowMessage(std::u16string_view text) { QuboMessageBox(text, wxOK | wxICON_INFORMATION, this); }

bool CBaseNetBase::AskYesNo(std::u16string_view text) {
    return QuboMessageBox(text, wxYES_NO | wxICON_QUESTION, this) == wxYES;
}

// Returns false when the dialog is cancelled and then leaves the caller's password as it was. A
// hook, when set, takes the place of the dialog entirely.
bool CBaseNetBase::AskPassword(std::u16string& password) {
    if (PasswordHookRef()) return PasswordHookRef()(password);
    // Owned by the main window, which outlives the page.
    CPasswdDlg dlg(wxGetTopLevelParent(this));
    if (dlg.ShowModal() != wxID_OK) return false;
    password = dlg.m_strPasswd;
    return true;
}

int CBaseNetBase::PasswdOpt() { return ReadPasswdOpt(); }

void CBaseNetBase::OpenLogWindow(std::u16string_view address, int32_t port, std::u16string_view password) {
    ::OpenLogWindow(this, ViewWindow(), m_pLogDsp, m_pLogLink, kTransportLan, address, port, password);
}

// The leading :: is needed because the member of the same name hides the free function inside the
// class.
void CBaseNetBase::OpenBrowser(std::u16string_view url) { ::OpenBrowser(url, this); }

void CBaseNetBase::OnContextMenu(wxContextMenuEvent& event) {
    const int menu = m_model.ContextMenuFor();
    if (menu != 0) {
        // PopupMenu returns once the menu is dismissed, so the menu can be freed at the end of
        // this block. The selection is shared afterwards whether or not there was a menu to show.
        std::unique_ptr<wxMenu> m(MakeContextMenu(menu));
        PopupMenu(m.get());
    }
    ShareSelection();
    (void)event;
}

CFuncSheet::CFuncSheet(wxWindow* parent, CSettingsPageSet& pages, CFunctionPagesLogic& logic, bool lan)
    : wxNotebook(parent, wxID_ANY), m_logic(logic), m_bLan(lan) {
    const uint32_t* captions = lan ? kLanFuncCaptions : kUsbFuncCaptions;
    for (int func = 0; func < FUNC_COUNT; ++func) {
        // Only the basic page of the USB side measures the frame width; the constructor of the LAN
        // pages passes false for it.
        CFuncPage* page = lan ? new CBaseNetBase(this, pages, func)
                              : new CFuncPage(this, pages, func, func == FUNC_BASE);
        m_pages[static_cast<size_t>(func)] = page;
        AddPage(page, ResText(captions[func]), func == 0);
    }
    SetFontDeep(this);
    if (m_bLan) CBaseNetBase::LinkLists(m_pages);
    if (m_bLan) AdoptSelection();
    // The page handlers are bound only below, so the showing of the first page has to be reported
    // by hand.
    m_logic.OnFunctionPageShown(FUNC_BASE);
    m_bCreated = 1;
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, &CFuncSheet::OnChanging, this);
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CFuncSheet::OnChanged, this);
}

void CFuncSheet::OnChanging(wxBookCtrlEvent& event) {
    if (event.GetEventObject() != this) return event.Skip();
    const int old = event.GetOldSelection();
    if (old >= 0 && !m_logic.OnFunctionPageLeave(old)) {
        event.Veto();
        // GTK may have switched already; the page that refused comes back.
        CallAfter([this, old] {
            // ChangeSelection sends no page events, unlike SetSelection, so going back does not
            // ask the pages again.
            if (GetSelection() != old) ChangeSelection(static_cast<size_t>(old));
        });
        return;
    }
    // Done only after the page has agreed to be left, and while its list still has the scroll
    // position to be shared.
    if (old >= 0 && m_bLan) ShareTopRow(old);
    event.Skip();
}

void CFuncSheet::OnChanged(wxBookCtrlEvent& event) {
    if (event.GetEventObject() != this) return event.Skip();
    const int sel = event.GetSelection();
    // The page's sheet first, so that it follows what showing the page does.
    if (sel >= 0) Page(sel)->MakeSheet();
    if (sel >= 0) m_logic.OnFunctionPageShown(sel, sel == FUNC_REC && HiddenControlsChordHeld());
    if (m_bLan && event.GetSelection() >= 0) {
        auto* page = static_cast<CBaseNetBase*>(Page(event.GetSelection()));
        page->ShowLanStatus();
        page->List()->ShowPendingScroll();
    }
    event.Skip();
}

// To be called on the LAN side only: the casts rely on every page being a CBaseNetBase. The
// selected row of each list is collected, -1 for a list without one, and the single row chosen
// from them is set in all lists.
void CFuncSheet::AdoptSelection() {
    std::vector<int> selections;
    for (CFuncPage* p : m_pages)
        selections.push_back(static_cast<int>(static_cast<CBaseNetBase*>(p)->List()->GetNextItem(-1, wxLIST_NEXT_ALL,
                                                                                                  wxLIST_STATE_SELECTED)));
    const int row = ::AdoptedSelection(selections);
    for (CFuncPage* p : m_pages) {
        wxListCtrl* list = static_cast<CBaseNetBase*>(p)->List();
        for (long i = 0; i < list->GetItemCount(); ++i) {
            const long bits = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
            // The mask names both states, so every other row loses selection and focus. A row of
            // -1 matches no item and clears them all.
            list->SetItemState(i, i == row ? bits : 0, bits);
        }
    }
}

// Hands the top row of the list being left to the other lists. Like AdoptSelection it needs the
// LAN pages.
void CFuncSheet::ShareTopRow(int leaving) {
    auto* from = static_cast<CBaseNetBase*>(m_pages.at(static_cast<size_t>(leaving)));
    const int top = static_cast<int>(from->List()->GetTopItem());
    wxRect r;
    // The height of the first row stands for all rows. An empty list gives 0, and then nothing is
    // scrolled though the top rows are still stored.
    const int h = from->List()->GetItemCount() > 0 && from->List()->GetItemRect(0, r) ? r.height : 0;
    std::vector<int> stored;
    std::vector<CBaseNetBase*> others;
    for (CFuncPage* p : m_pages)
        if (p != from) {
            others.push_back(static_cast<CBaseNetBase*>(p));
            stored.push_back(others.back()->m_nTopIndex);
        }
    const std::vector<int> rows = ::ShareTopRow(top, stored);
    for (size_t i = 0; i < others.size(); ++i) {
        // The entries of rows, stored and others belong together by index. A result of 3 rows at a
        // height of 20 scrolls that list by 60 pixels; 0 leaves it where it is.
        if (h > 0 && rows[i] != 0) others[i]->List()->ScrollPixels(rows[i] * h);
        others[i]->m_nTopIndex = stored[i];
    }
    from->m_nTopIndex = top;
}

// ---- transport tabs ----

CComTab::CComTab(wxWindow* parent, CSettingsPageSet& pages, CFunctionPagesLogic& logic, bool lan)
    : wxPanel(parent, wxID_ANY), m_pages(pages), m_logic(logic), m_bLan(lan) {
    SetSizer(new wxBoxSizer(wxVERTICAL));
}

void CComTab::Create() {
    // Both showing the tab by a click and ShowTab come here, so a second call must not build
    // another function sheet.
    if (m_bCreated) return;
    // FuncSheet() stays null until the constructor has returned, so ApplySheetStates does nothing
    // for this side while its pages are being made. CreateTab calls it again afterwards for that
    // reason.
    m_pFuncSheet = new CFuncSheet(this, m_pages, m_logic, m_bLan);
    GetSizer()->Add(m_pFuncSheet, 1, wxEXPAND | wxTOP, 5);
    m_bCreated = 1;
    Layout();
    FitFrameToPages(this);
    // This tab and the pages below it get their first-show sizing here: the
    // tree may be made, or this side shown, before any window above it has a
    // size, and a notebook laid out smaller than its tabs is a toolkit fault.
    SizeBookPagesForShow(GetParent());
}

namespace {
CSettingsPageSet MakeSet(int transport, IPageSite& site, CQuboDocData& doc, const CSheetSettings::PageFactory& f) {
    // Without a factory the set makes its own page classes. With one, it is asked for every code
    // from 0 up, and the code is also the page's place in the array.
    if (!f) return CSettingsPageSet(transport, &site, &doc);
    std::array<std::unique_ptr<CSettingsPageModel>, CSettingsPageSet::kPageCount> pages;
    for (int code = 0; code < CSettingsPageSet::kPageCount; ++code) pages[static_cast<size_t>(code)] = f(transport, code);
    return CSettingsPageSet(transport, &site, &doc, std::move(pages));
}
}  // namespace

CSheetSettings::CSheetSettings(wxWindow* parent, IPageSite& site, CQuboDocData& doc, const PageFactory& factory)
    : wxNotebook(parent, wxID_ANY),
      m_site(site),
      m_usbPages(MakeSet(kTransportUsb, site, doc, factory)),
      m_lanPages(MakeSet(kTransportLan, site, doc, factory)),
      m_usbLogic(m_usbPages, site),
      m_lanLogic(m_lanPages, site) {
    // USB is tab 0 and LAN tab 1; OnChanged, ShowTab and the arrays of state flags rely on this
    // order.
    m_pUsbTab = new CComTab(this, m_usbPages, m_usbLogic, false);
    m_pNetTab = new CComTab(this, m_lanPages, m_lanLogic, true);
    AddPage(m_pUsbTab, ResText(IDS_USB_SETTINGS), true);
    AddPage(m_pNetTab, ResText(IDS_LAN_SETTINGS), false);
    // The USB side is made with the sheet, the LAN side when first shown.
    m_pUsbTab->Create();
    SetFontDeep(this);
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CSheetSettings::OnChanged, this);
}

CSheetSettings::~CSheetSettings() {
    // Taking the pages away is no choice of a tab; the page windows go before
    // the models they show.
    Unbind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CSheetSettings::OnChanged, this);
    // Left to the base class destructor, the pages would go only after the members of this class,
    // and so after the page sets that own their models.
    DeleteAllPages();
}

void CSheetSettings::OnChanged(wxBookCtrlEvent& event) {
    // The function sheets inside send the same type of event, and it travels up to here once they
    // have skipped it. Without this check a function page's number would be taken for a transport.
    if (event.GetEventObject() != this) return event.Skip();
    const int transport = event.GetSelection() == 1 ? kTransportLan : kTransportUsb;
    // GTK also reports the first tab when the sheet is first mapped; that is no choice.
    if (transport == m_nShownTab) return event.Skip();
    // Noted before the work begins, so that a repeated report of the same tab ends at the check
    // above. The tab is then made before the site is told, as the steps after that need its pages.
    m_nShownTab = transport;
    CreateTab(transport);
    OnTransportTabActivated(m_site, transport);
    if (transport == kTransportLan)
        if (CFuncSheet* fs = Tab(transport)->FuncSheet()) {
            // A send that added a device asked for one more search.
            static_cast<CBaseNetBase*>(fs->Page(FUNC_BASE))->OnLanTabActivated();
            if (fs->GetSelection() >= 0) static_cast<CBaseNetBase*>(fs->Page(fs->GetSelection()))->ShowLanStatus();
        }
    event.Skip();
}

void CSheetSettings::ShowTab(int transport) {
    const size_t page = transport == kTransportLan ? 1 : 0;
    // Selecting the tab already on view raises no change event, so the tab is made directly here;
    // in the other case OnChanged does it.
    if (static_cast<size_t>(GetSelection()) == page) {
        CreateTab(transport);
        return;
    }
    SetSelection(page);
}

// Without bothSides the LAN side keeps the state it was last given.
void CSheetSettings::EnablePages(bool enable, bool bothSides) {
    // Kept per side: a side made later, even while its own pages are being
    // made, starts from it.
    m_bActionsOff[0] = !enable;
    if (bothSides) m_bActionsOff[1] = !enable;
    ApplySheetStates(kTransportUsb);
    if (bothSides) ApplySheetStates(kTransportLan);
}

void CSheetSettings::EnableBasicSheet(int transport, bool enable) {
    m_bBasicOff[transport == kTransportLan ? 1 : 0] = !enable;
    ApplySheetStates(transport);
}

// Open entries are committed before the lock is stored and applied, while the sheets still have
// their former state. Unlocking skips this step.
void CSheetSettings::LockSheets(int transport, bool lock) {
    CFuncSheet* fs = Tab(transport)->FuncSheet();
    if (lock && fs)
        for (int func = 0; func < FUNC_COUNT; ++func) {
            CSettingsSheet* sheet = fs->Page(func)->Sheet();
            // The sheet is null for a function page not shown yet, and within a sheet only the
            // page windows already made can have an open entry.
            for (size_t i = 0; sheet && i < sheet->PageCount(); ++i)
                if (CSettingsPageWnd* wnd = sheet->MadePageWnd(i)) wnd->CommitOpenEdit();
        }
    m_bLocked[transport == kTransportLan ? 1 : 0] = lock;
    ApplySheetStates(transport);
}

void CSheetSettings::CreateTab(int transport) {
    Tab(transport)->Create();
    ApplySheetStates(transport);
}

// Works out the state of every function page from the three flags of its side, so it has to run
// after each change of a flag and after the side's windows are made.
void CSheetSettings::ApplySheetStates(int transport) {
    CFuncSheet* fs = Tab(transport)->FuncSheet();
    if (!fs) return;
    const size_t t = transport == kTransportLan ? 1 : 0;
    for (int func = 0; func < FUNC_COUNT; ++func) {
        CSettingsSheet* sheet = fs->Page(func)->Sheet();
        bool ownExchange = false;
        for (size_t i = 0; sheet && i < sheet->PageCount(); ++i)
            ownExchange = ownExchange || (sheet->MadePageWnd(i) && sheet->MadePageWnd(i)->RunsOwnExchange());
        // A page that runs its own exchange lifts the lock for its function page only. With the
        // side locked and such a page under recording, the recording sheet stays usable and the
        // other three are disabled.
        const bool locked = m_bLocked[t] && !ownExchange;
        // The basic flag counts apart from the lock: a page's own exchange does not lift it, and
        // it does not touch the other functions.
        fs->Page(func)->EnableSheet(!locked && !(func == FUNC_BASE && m_bBasicOff[t]));
        fs->Page(func)->EnableActions(!m_bActionsOff[t]);
    }
}

int CSheetSettings::ReadSavedTab() {
    // Get(false) does not create a configuration when none is set; the result is then 0, as it is
    // when the value is absent.
    wxConfigBase* cfg = wxConfigBase::Get(false);
    long v = 0;
    if (!cfg || !cfg->Read("/Settings/Tab", &v)) return 0;
    return static_cast<int>(v);
}

void CSheetSettings::WriteSavedTab(int tab) {
    if (wxConfigBase* cfg = wxConfigBase::Get(false)) {
        cfg->Write("/Settings/Tab", static_cast<long>(tab));
        // Written out at once, so the choice does not depend on the configuration object being
        // closed later.
        cfg->Flush();
    }
}
