/*
 * Runs the top-level window: it builds the menu, status bar and hidden search dialog, and passes
 * menu commands to the view given through SetView, doing nothing for view commands while there is
 * none. Sizing flows through ApplySizeHints, which combines the display scale, the height the
 * pages need and the pinned width into the window limits. The placement is read from the profile
 * before the first show and written back on closing, after the view has agreed to close. Code
 * outside the class reaches the frame through g_pMainFrame, which is null when no frame exists.
 */
#include "ui/MainFrame.h"

#include <algorithm>

#include <wx/config.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>

#include <charconv>

#include "core/comm/CommJob.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "ui/AppIcon.h"
#include "ui/DlgDeviceSearch.h"
#include "ui/WindowShow.h"
#include "ui/WxText.h"
#include "core/view/FramePlacement.h"
#include "core/view/ViewLogic.h"

CMainFrame* g_pMainFrame = nullptr;

// Both stay 1.0 until UpdateScale runs, which gives them the same value.
double g_dScaleX = 1.0;
double g_dScaleY = 1.0;
int g_nFrameFixedWidth = 0;

namespace {

// Reads a positive number from a string resource. Parsing stops at the first non-digit, so "930
// px" gives 930; empty text, a leading space, zero, a negative or an overflowing number gives the
// fallback.
int ResNumber(uint32_t id, int fallback) {
    const std::u16string s = LoadResString(id);
    std::string a(s.begin(), s.end());
    int v = 0;
    auto r = std::from_chars(a.data(), a.data() + a.size(), v);
    return (r.ec == std::errc() && v > 0) ? v : fallback;
}

int DefaultWidth() { return ResNumber(IDS_DEFAULT_WIDTH, 930); }
int DefaultHeight() { return ResNumber(IDS_DEFAULT_HEIGHT, 750); }

// An absent profile or key gives nullopt, which keeps "never stored" apart from a stored 0.
std::optional<int> ReadInt(wxConfigBase* cfg, const char* key) {
    long v = 0;
    if (!cfg || !cfg->Read(wxString("/MainFrame/") + key, &v)) return std::nullopt;
    return static_cast<int>(v);
}

bool IsLanTab(const IMainFrameView* view) { return view && view->GetTransport() == kTransportLan; }

}  // namespace

CMainFrame::CMainFrame() {
    g_pMainFrame = this;
    g_bCommIdle = 1;
}

CMainFrame::~CMainFrame() {
    DestroySearchDialog();
    // A frame created later may already have taken the pointer; only the current holder clears it.
    if (g_pMainFrame == this) g_pMainFrame = nullptr;
}

// Runs from OnClose and again from the destructor; nulling the pointer makes the second call
// harmless.
void CMainFrame::DestroySearchDialog() {
    if (m_pSearch) m_pSearch->Destroy();
    m_pSearch = nullptr;
}

bool CMainFrame::Create(const wxString& title) {
    // No maximize box: the width follows the settings sheet.
    if (!wxFrame::Create(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
                         wxDEFAULT_FRAME_STYLE & ~wxMAXIMIZE_BOX))
        return false;
    UpdateScale();
    BuildMenu();
    if (!CreateStatusBar(1)) return false;
    SetStatusText(wxString(), 0);
    SetIcons(LoadAppIcons());
    // Owned by the frame: it stays above it and shares its taskbar entry.
    m_pSearch = new COpeSearch(this);
    // The global outlives a frame, so a width left by an earlier one must not pin this one.
    g_nFrameFixedWidth = 0;
    ApplySizeHints();
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    Bind(wxEVT_MENU, &CMainFrame::OnCommand, this);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateCommand, this);
    return true;
}

bool CMainFrame::Show(bool show) {
    if (show) PrepareFirstShow(this);
    return wxFrame::Show(show);
}

void CMainFrame::BuildMenu() {
    auto* file = new wxMenu;
    file->Append(ID_APP_EXIT, ResText(IDS_MENU_APP_EXIT));

    auto* ope = new wxMenu;
    // This caption and the next start with the USB text; OnUpdateCommand swaps them when the LAN
    // tab is shown.
    ope->Append(ID_GET_SETTINGS, ToWxString(LoadResString(IDS_GET_SETTINGS_USB)));
    ope->Append(ID_GET_LOG, ToWxString(LoadResString(IDS_GET_LOG_USB)));
    ope->Append(ID_MANAGE_ADDRESS_LIST, ResText(IDS_MENU_MANAGE_ADDRESS_LIST));
    ope->Append(ID_UPDATE_ADDRESS_LIST, ResText(IDS_MENU_UPDATE_ADDRESS_LIST));
    ope->Append(ID_BROWSER, ResText(IDS_MENU_BROWSER));
    ope->Append(ID_SEARCH_DEVICES, ResText(IDS_MENU_SEARCH_DEVICES));
    ope->Append(ID_FACTORY_RESET, ResText(IDS_MENU_FACTORY_RESET));

    auto* help = new wxMenu;
    help->Append(ID_HELP_TOPICS, ResText(IDS_MENU_HELP_TOPICS));
    help->Append(ID_OPERATION_GUIDE, ResText(IDS_MENU_OPERATION_GUIDE));
    help->Append(ID_APP_ABOUT, ResText(IDS_MENU_ABOUT));

    auto* bar = new wxMenuBar;
    bar->Append(file, ResText(IDS_MENU_FILE));
    bar->Append(ope, ResText(IDS_MENU_OPERATION));
    bar->Append(help, ResText(IDS_MENU_HELP));
    SetMenuBar(bar);
}

void CMainFrame::UpdateScale() {
    const int dpi = GetDPI().y > 0 ? GetDPI().y : 96;
    g_dScaleX = g_dScaleY = ScaleFromDpi(dpi);
}

void CMainFrame::ApplySizeHints() {
    UpdateScale();
    // The least height of the templates, or the height at which every page
    // made so far shows whole, when that is more.
    const int needed = GetSizer() ? ClientToWindowSize(GetSizer()->GetMinSize()).y : 0;
    // Compared before the new value is stored, since the last branch below needs to know whether
    // the pages' need changed.
    const bool neededChanged = needed != m_nNeededHeight;
    m_nNeededHeight = needed;
    // With a default of 750 at scale 1.5 the floor is 1125; pages needing 1200 raise it to 1200.
    const int minHeight = std::max(static_cast<int>(DefaultHeight() * g_dScaleY), needed);
    // Before its placement the frame follows the sheet; the placement may make
    // it wider (930 at least), and then that width is the one kept.
    const int pinned = m_nPinnedWidth > 0 ? m_nPinnedWidth : PinnedFrameWidth(g_nFrameFixedWidth);
    const int width = pinned > 0 ? pinned : -1;
    // Equal least and most widths stop sideways resizing; -1 leaves a dimension without a limit.
    SetSizeHints(wxSize(width, minHeight), wxSize(width, -1));
    // The frame only grows here, never shrinks. When it is high enough already no resize follows,
    // so changed pages are laid out explicitly.
    if (IsShown() && GetSize().y < minHeight)
        SetSize(wxSize(GetSize().x, minHeight));
    else if (neededChanged)
        Layout();
}

void FitFrameToPages(wxWindow* inside) {
    // Pages hosted in another top-level window leave the frame alone.
    if (g_pMainFrame && inside && wxGetTopLevelParent(inside) == g_pMainFrame) g_pMainFrame->ApplySizeHints();
}

void CMainFrame::SetStatusText(std::u16string_view text) {
    if (g_pMainFrame && g_pMainFrame->GetStatusBar()) g_pMainFrame->SetStatusText(ToWxString(text), 0);
}

void CMainFrame::PlaceFromProfile() {
    UpdateScale();
    // Get(false) does not create a profile; without one all four edges are nullopt and
    // PlacementOnShow works from the defaults.
    wxConfigBase* cfg = wxConfigBase::Get(false);
    StoredPlacement stored{ReadInt(cfg, "left"), ReadInt(cfg, "top"), ReadInt(cfg, "right"), ReadInt(cfg, "bottom")};
    const FrameRect rc =
        PlacementOnShow(stored, DefaultWidth(), DefaultHeight(), g_dScaleX, g_dScaleY, g_nFrameFixedWidth);
    PlaceAt(wxRect(rc.left, rc.top, rc.Width(), rc.Height()));
}

void CMainFrame::PlaceAt(const wxRect& rc) {
    // The pin and the limits come before SetSize, or the limits for the old width could clamp the
    // new one.
    m_nPinnedWidth = rc.width;
    ApplySizeHints();
    // The flag makes -1 a real coordinate, as on a display left of the main one, instead of "leave
    // unchanged".
    SetSize(rc, wxSIZE_ALLOW_MINUS_ONE);
}

void CMainFrame::SavePlacement() {
    wxConfigBase* cfg = wxConfigBase::Get(false);
    if (!cfg) return;
    // The place PlaceFromProfile puts the frame at: its border's corner.
    wxRect r = GetRect();
    r.SetPosition(OuterPosition(this));
    // Right and bottom lie one past the last pixel: x 100 with width 930 gives right 1030, so
    // Width() returns 930 on the next start.
    const FrameRect window{r.x, r.y, r.x + r.width, r.y + r.height};
    // A window lying on no display is measured against the first one.
    const wxRect screen = wxDisplay(wxDisplay::GetFromWindow(this) == wxNOT_FOUND
                                        ? 0u
                                        : static_cast<unsigned>(wxDisplay::GetFromWindow(this)))
                              .GetGeometry();
    const int check = CheckPlacement(window, IsMaximized(), IsIconized(), screen.width, screen.height);
    const FrameRect save =
        PlacementToSave(window, check, DefaultWidth(), DefaultHeight(), g_dScaleX, g_dScaleY, g_nFrameFixedWidth);
    cfg->Write("/MainFrame/Max", 0L);
    cfg->Write("/MainFrame/left", static_cast<long>(save.left));
    cfg->Write("/MainFrame/top", static_cast<long>(save.top));
    cfg->Write("/MainFrame/right", static_cast<long>(save.right));
    cfg->Write("/MainFrame/bottom", static_cast<long>(save.bottom));
    // Written out now rather than when the profile object is destroyed.
    cfg->Flush();
}

void CMainFrame::RestoreAndRaise() {
    ++m_nRaiseRequests;
    // Raise alone does not bring back a minimised window.
    if (IsIconized()) Iconize(false);
    Raise();
}

void CMainFrame::OnClose(wxCloseEvent& event) {
    // The view is asked even when the close cannot be vetoed, but then its 0 is overruled and the
    // teardown goes on.
    if (m_pView && m_pView->ConfirmClose() == 0 && event.CanVeto()) {
        // The user keeps the program, or the view closes it once its work has ended.
        event.Veto();
        return;
    }
    if (m_pView) m_pView->DestroyProgress();
    DestroySearchDialog();
    // Saved while the window still exists, as its rectangle and display are read from it.
    SavePlacement();
    // Input already queued must not start anything in a window that is going.
    Disable();
    Destroy();
}

void CMainFrame::OnCommand(wxCommandEvent& event) {
    switch (event.GetId()) {
    case ID_APP_EXIT:
        Close();
        break;
    case ID_GET_SETTINGS:
        if (m_pView) m_pView->OnGetSettings();
        break;
    case ID_FACTORY_RESET:
        if (m_pView) m_pView->OnFactoryReset();
        break;
    case ID_APP_ABOUT:
        if (m_pView) m_pView->OnAppAbout();
        break;
    case ID_GET_LOG:
        if (m_pView) m_pView->OnGetLog();
        break;
    case ID_MANAGE_ADDRESS_LIST:
        if (m_pView) m_pView->OnManageAddressList();
        break;
    case ID_UPDATE_ADDRESS_LIST:
        // The tab is tested again because the item's enabled state is refreshed by separate update
        // events and may lag behind a tab change.
        if (m_pView && IsLanTab(m_pView)) m_pView->OnUpdateAddressList();
        break;
    case ID_BROWSER:
        if (m_pView && IsLanTab(m_pView)) m_pView->OnBrowser();
        break;
    case ID_SEARCH_DEVICES:
        OnSearchDevices();
        break;
    case ID_HELP_TOPICS:
        if (m_pView) m_pView->OnHelpTopics();
        break;
    case ID_OPERATION_GUIDE:
        if (m_pView) m_pView->OnOperationGuide();
        break;
    default:
        event.Skip();
        break;
    }
}

// Works without a view too, just without the progress box. A search already running makes the
// command do nothing.
void CMainFrame::OnSearchDevices() {
    if (!m_pSearch || g_bSearching.load() == 1) return;
    // The search runs while the box is shown.
    if (m_pView) m_pView->ShowProgress(LoadResString(IDS_SEARCHING_NETWORK));
    m_pSearch->OnSearch();
    m_pSearch->Show();
    // Already open, it may lie behind the frame or be minimised: the results come to the front.
    if (m_pSearch->IsIconized()) m_pSearch->Iconize(false);
    m_pSearch->Raise();
    if (m_pView) m_pView->HideProgress();
}

void CMainFrame::OnUpdateCommand(wxUpdateUIEvent& event) {
    // Commands that talk to a device or edit the address list wait for g_bCommIdle to be 1; the
    // two LAN items depend on the tab alone, and the search on its own flag.
    const bool idle = g_bCommIdle.load() == 1;
    const bool lan = IsLanTab(m_pView);
    switch (event.GetId()) {
    case ID_GET_SETTINGS:
        event.SetText(ToWxString(LoadResString(lan ? IDS_GET_SETTINGS_LAN : IDS_GET_SETTINGS_USB)));
        event.Enable(idle);
        break;
    case ID_GET_LOG:
        event.SetText(ToWxString(LoadResString(lan ? IDS_GET_LOG_LAN : IDS_GET_LOG_USB)));
        event.Enable(idle);
        break;
    case ID_MANAGE_ADDRESS_LIST:
    case ID_FACTORY_RESET:
        event.Enable(idle);
        break;
    case ID_UPDATE_ADDRESS_LIST:
    case ID_BROWSER:
        event.Enable(lan);
        break;
    case ID_SEARCH_DEVICES:
        event.Enable(g_bSearching.load() != 1);
        break;
    default:
        event.Skip();
        break;
    }
}
