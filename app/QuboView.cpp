#include "app/QuboView.h"

#include <wx/app.h>
#include <wx/config.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/sizer.h>

#include "app/AboutDlg.h"
#include "app/QuboDoc.h"
#include "app/LanListViewLink.h"
#include "core/comm/CommWait.h"
#include "pages/SheetSettings.h"
#include "platform/Cp932.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "core/trace/Trace.h"
#include "ui/AppFont.h"
#include "ui/DlgAddrList.h"
#include "ui/DlgPasswd.h"
#include "ui/EventLogWnd.h"
#include "ui/MessageBox.h"
#include "ui/ProgressBox.h"
#include "ui/WxText.h"
#include "vexacomm/DeviceWatcher.h"

CQubo_ZodozozUvoView* g_pView = nullptr;

namespace {

long IconStyle(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Error:
        return wxICON_ERROR;
    case MessageIcon::Warning:
        return wxICON_WARNING;
    default:
        return wxICON_INFORMATION;
    }
}

void SetFontDeep(wxWindow* window, const wxFont& font) {
    if (!font.IsOk()) return;
    for (wxWindow* child : window->GetChildren()) {
        child->SetFont(font);
        SetFontDeep(child, font);
    }
}

// The event log's password question is the program's password dialog.
bool AskLogPassword(wxWindow* parent, std::u16string& password) {
    CPasswdDlg dlg(parent);
    if (dlg.ShowModal() != wxID_OK) return false;
    password = dlg.m_strPasswd;
    return true;
}

// The modal dialogs that are up, message boxes, file choosers and pickers included.
class ModalDialogCount : public wxModalDialogHook {
public:
    ModalDialogCount() { Register(); }
    int count = 0;

protected:
    int Enter(wxDialog*) override {
        ++count;
        return wxID_NONE;
    }
    void Exit(wxDialog*) override { --count; }
};
ModalDialogCount& ModalDialogs() {
    static ModalDialogCount hook;
    return hook;
}
}  // namespace

CQubo_ZodozozUvoView::CQubo_ZodozozUvoView(CQubo_ZodozozUvoDoc& doc)
    : m_logic(*this, doc), m_site(m_logic, this), m_logLink(m_logic, doc) {
    g_pView = this;
    // Counted from before any dialog can come up.
    ModalDialogs();
}

CQubo_ZodozozUvoView::~CQubo_ZodozozUvoView() {
    // No device event may reach a view that is going.
    if (m_watcher) m_watcher->Stop();
    for (auto& [id, timer] : m_timers) timer->Stop();
    // The log window and the page tree use the logic and the site: they go first.
    delete m_pLogDsp;
    m_pLogDsp = nullptr;
    m_site.SetTree(nullptr);
    delete m_pTree;
    m_pTree = nullptr;
    if (g_pView == this) g_pView = nullptr;
}

bool CQubo_ZodozozUvoView::Create(CMainFrame* frame) {
    if (!wxPanel::Create(frame, wxID_ANY)) return false;
    Bind(wxEVT_TIMER, &CQubo_ZodozozUvoView::OnTimerEvent, this);
    // The tree's tab changes come up from the tree once it made its pages.
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CQubo_ZodozozUvoView::OnTabChanged, this);
    frame->SetView(this);
    return true;
}

bool CQubo_ZodozozUvoView::OnInitialUpdate() {
    SetFontDeep(this, g_fontApp);
    // The page tree; its USB basic-settings sheet fixes the frame's width.
    m_pTree = new CSheetSettings(this, m_site, m_logic.Doc());
    m_site.SetTree(m_pTree);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pTree, 1, wxEXPAND | wxBOTTOM, 5);
    SetSizer(sizer);
    if (g_pMainFrame) g_pMainFrame->ApplySizeHints();
    Layout();
    CLogDsp::SetPasswordPrompt(AskLogPassword);

    m_addressList.clear();
    LoadAddressList(m_addressList);

    m_logic.InitialUpdate(CSheetSettings::ReadSavedTab());
    ConnectLanLists();

    // Arrival and removal come on the watcher's thread; the view takes them on its own.
    m_watcher = std::make_unique<vexacomm::DeviceWatcher>([this](const vexacomm::DeviceEvent&) {
        CallAfter([this] { m_logic.OnDeviceChange(); });
    });
    std::string err;
    if (!m_watcher->Start(&err)) SendTraceLine(u"DeviceWatcher: " + qubo::cp932::FromUtf8(err));

    m_pProgress = new CDspMessage;
    if (!m_pProgress->Create(this, this)) {
        m_pProgress->Destroy();
        m_pProgress = nullptr;
        return false;
    }

    ResetWorkingParams(m_logic.Doc().UsbPair());
    ResetWorkingParams(m_logic.Doc().LanPair());

    wxConfigBase* cfg = wxConfigBase::Get(false);
    if (cfg && cfg->Read("/Settings/PasswdOpt", -1L) == -1L) {
        cfg->Write("/Settings/PasswdOpt", 1L);
        cfg->Flush();
    }
    SetStatusText(u"");
    SendTraceLine(u"Application Start");
    return true;
}

// ---- IViewHost ----

void CQubo_ZodozozUvoView::ShowMessage(std::u16string_view text, MessageIcon icon) {
    QuboMessageBox(text, wxOK | IconStyle(icon), wxGetTopLevelParent(this));
}

bool CQubo_ZodozozUvoView::AskYesNo(std::u16string_view text) {
    return QuboMessageBox(text, wxYES_NO | wxICON_QUESTION, wxGetTopLevelParent(this)) == wxYES;
}

void CQubo_ZodozozUvoView::ShowProgress(std::u16string_view text) {
    if (!m_pProgress) return;
    m_pProgress->CentreOn(this);
    m_pProgress->SetMessage(text);
    m_pProgress->Show();
}

void CQubo_ZodozozUvoView::HideProgress() {
    if (m_pProgress) m_pProgress->Hide();
}

void CQubo_ZodozozUvoView::SetStatusText(std::u16string_view text) { CMainFrame::SetStatusText(text); }

void CQubo_ZodozozUvoView::EnablePages(bool enable, bool bothSides) {
    if (m_pTree) m_pTree->EnablePages(enable, bothSides);
}

void CQubo_ZodozozUvoView::EnableBasicSheet(int transport, bool enable) {
    if (m_pTree) m_pTree->EnableBasicSheet(transport, enable);
}

void CQubo_ZodozozUvoView::LockSettingsSheets(int transport, bool lock) {
    if (m_pTree) m_pTree->LockSheets(transport, lock);
}

void CQubo_ZodozozUvoView::StartTimer(int id, int ms) {
    auto& timer = m_timers[id];
    if (!timer) timer = std::make_unique<wxTimer>(this, id);
    timer->StartOnce(ms);
}

void CQubo_ZodozozUvoView::KillTimer(int id) {
    auto it = m_timers.find(id);
    if (it != m_timers.end()) it->second->Stop();
}

void CQubo_ZodozozUvoView::ShowWaitBox(std::u16string_view text) {
    if (!m_pWaitBox) {
        m_pWaitBox = new CDspMessage;
        if (!m_pWaitBox->Create(this, this)) {
            m_pWaitBox->Destroy();
            m_pWaitBox = nullptr;
            return;
        }
        // Its button ends the wait.
        m_pWaitBox->SetButtonText(LoadResString(IDS_CANCEL));
    }
    m_pWaitBox->CentreOn(this);
    m_pWaitBox->SetMessage(text);
    m_pWaitBox->Show();
}

// Its close button hides it: that is the cancel.
bool CQubo_ZodozozUvoView::IsWaitBoxVisible() { return m_pWaitBox && m_pWaitBox->IsShown(); }

void CQubo_ZodozozUvoView::DestroyWaitBox() {
    if (m_pWaitBox) m_pWaitBox->Destroy();
    m_pWaitBox = nullptr;
}

// ---- the LAN device lists ----

std::vector<CBaseNetBase*> CQubo_ZodozozUvoView::LanPages() const {
    std::vector<CBaseNetBase*> out;
    CFuncSheet* fs = m_pTree ? m_pTree->Tab(kTransportLan)->FuncSheet() : nullptr;
    if (!fs) return out;
    for (int func = 0; func < FUNC_COUNT; ++func) out.push_back(static_cast<CBaseNetBase*>(fs->Page(func)));
    return out;
}

bool CQubo_ZodozozUvoView::ConnectLanLists() {
    if (m_pLanLink) return true;
    const std::vector<CBaseNetBase*> pages = LanPages();
    if (pages.empty()) return false;
    m_pLanLink = std::make_unique<CLanListViewLink>(m_logic, *this, &m_pTree->Pages(kTransportLan),
                                                    [this] { OnManageAddressList(); });
    for (CBaseNetBase* page : pages) {
        page->SetLanListView(m_pLanLink.get());
        page->SetLogViewLink(&m_logLink);
    }
    return true;
}

void CQubo_ZodozozUvoView::OnTabChanged(wxBookCtrlEvent& event) {
    event.Skip();
    ConnectLanLists();
}

void CQubo_ZodozozUvoView::RefreshAddressLists() {
    const std::vector<CBaseNetBase*> pages = LanPages();
    if (pages.empty()) return;
    for (CBaseNetBase* page : pages) page->ReloadAddressList();
    for (CBaseNetBase* page : pages) page->FillList();
    if (m_logic.m_nTransport != kTransportLan) return;
    const DeviceTarget read = m_logic.Target(kTransportLan);
    if (pages.front()->IsInAddressList(read.address, read.port)) return;
    // The device read last left the list: it is no target any more.
    m_logic.ForgetLanTarget();
    for (CBaseNetBase* page : pages) page->ClearConnectedDevice();
}

void CQubo_ZodozozUvoView::SetSearchPending() {
    const std::vector<CBaseNetBase*> pages = LanPages();
    if (!pages.empty()) pages[FUNC_BASE]->SetSearchPending();
}

// The tree stands from the initial update on; nothing asks for pages before it.
ICommPages& CQubo_ZodozozUvoView::Pages(int transport) { return m_pTree->Pages(transport); }

bool CQubo_ZodozozUvoView::IsViewVisible() { return IsShownOnScreen(); }

void CQubo_ZodozozUvoView::ShowLanTab() {
    if (m_pTree) m_pTree->ShowTab(kTransportLan);
    ConnectLanLists();
}

bool CQubo_ZodozozUvoView::BoxShown() {
    if (ModalDialogs().count > 0) return true;
    // The wait boxes (a reboot, the clock) are the progress box's kind.
    for (wxWindow* w : wxTopLevelWindows)
        if (w != m_pProgress && w->IsShown() && dynamic_cast<CDspMessage*>(w)) return true;
    return false;
}

void CQubo_ZodozozUvoView::PostClose() {
    wxTheApp->CallAfter([] {
        if (g_pMainFrame) g_pMainFrame->Close();
    });
}

// ---- IMainFrameView ----

int CQubo_ZodozozUvoView::ConfirmClose() { return m_logic.ConfirmClose(); }

void CQubo_ZodozozUvoView::OnGetSettings() {
    if (m_logic.m_nTransport == kTransportUsb) {
        m_logic.OnGetSettingsUsb();
        return;
    }
    // Over the LAN the device list's command reads.
    const std::vector<CBaseNetBase*> pages = LanPages();
    if (!pages.empty() && ConnectLanLists()) pages[FUNC_BASE]->OnNetListGetSettings();
}

void CQubo_ZodozozUvoView::OnFactoryReset() { m_logic.OnFactoryReset(); }

void CQubo_ZodozozUvoView::OnAppAbout() {
    CAboutDlg about(wxGetTopLevelParent(this));
    about.ShowModal();
}

void CQubo_ZodozozUvoView::DestroyProgress() {
    if (m_watcher) m_watcher->Stop();
    if (m_pProgress) m_pProgress->Destroy();
    m_pProgress = nullptr;
    DestroyWaitBox();
    // At once: a deferred destroy would leave its read timer running meanwhile.
    delete m_pLogDsp;
    m_pLogDsp = nullptr;
}

void CQubo_ZodozozUvoView::OnGetLog() {
    if (m_logic.m_nTransport != kTransportUsb) {
        const std::vector<CBaseNetBase*> pages = LanPages();
        if (!pages.empty() && ConnectLanLists()) pages[FUNC_BASE]->OnNetListGetLog();
        return;
    }
    // Its parent is the view, which deletes it before the link it uses.
    OpenLogWindow(this, this, m_pLogDsp, &m_logLink, kTransportUsb);
}

void CQubo_ZodozozUvoView::OnManageAddressList() {
    // The row selected in the basic page's list; none: empty address and port -1.
    std::u16string address;
    int32_t port = -1;
    const std::vector<CBaseNetBase*> pages = LanPages();
    if (!pages.empty()) {
        std::u16string password;
        if (pages[FUNC_BASE]->GetSelectedDevice(address, port, password) != 1) {
            address.clear();
            port = -1;
        }
    }
    CRegiList dlg(wxGetTopLevelParent(this), address, port);
    dlg.SetRefreshAddressLists([this] { RefreshAddressLists(); });
    dlg.SetShowHelp([](uint32_t id) { OpenHelpFile(IDS_HELP_FILE, id); });
    if (dlg.ShowModal() != wxID_OK) return;
    // The dialog saved its list when it changed; the view's copy follows the file.
    m_addressList.clear();
    LoadAddressList(m_addressList);
    // The basic page searches again at once, without its progress box.
    if (!pages.empty()) {
        ILanListWindow& window = pages[FUNC_BASE]->Model().Window();
        window.DestroySearchBox();
        window.StartTimer(IDT_LAN_SEARCH, 30);
    }
}

void CQubo_ZodozozUvoView::OnUpdateAddressList() {
    const std::vector<CBaseNetBase*> pages = LanPages();
    if (!pages.empty()) pages[FUNC_BASE]->SearchLanDevices();
}

void CQubo_ZodozozUvoView::OnBrowser() {
    const std::vector<CBaseNetBase*> pages = LanPages();
    if (!pages.empty()) pages[FUNC_BASE]->OnNetListBrowser();
}

void CQubo_ZodozozUvoView::OnHelpTopics() { m_site.ShowHelpTopic(0); }

void CQubo_ZodozozUvoView::OnOperationGuide() { m_site.ShowOperationGuide(); }

void CQubo_ZodozozUvoView::OnShowMessage(uint32_t id) {
    const std::u16string text = LoadResString(id);
    if (!text.empty()) QuboMessageBox(text, wxOK, wxGetTopLevelParent(this));
}

void CQubo_ZodozozUvoView::OnTimerEvent(wxTimerEvent& event) { m_logic.OnTimer(event.GetId()); }
