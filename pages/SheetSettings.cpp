#include "pages/SheetSettings.h"

#include "pages/PageWndFactory.h"

#include <wx/config.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include <charconv>

#include "comm/CommJob.h"
#include "platform/StringTable.h"
#include "ui/AppFont.h"
#include "ui/WxText.h"
#include "view/FramePlacement.h"

namespace {

enum : uint32_t {
    IDS_NAV_WIDTH = 1007,
    IDS_TAB_USB = 1300,
    IDS_TAB_LAN = 1301,
    IDS_FUNC_BASE = 1310,
};
constexpr uint32_t kUsbFuncCaptions[FUNC_COUNT] = {1310, 1311, 1312, 1313};
constexpr uint32_t kLanFuncCaptions[FUNC_COUNT] = {1310, 1316, 1317, 1318};
constexpr int IDC_ADDRESS_LIST = 1000;
constexpr int IDC_LAN_STATUS = 1080;

wxString Res(uint32_t id) { return ToWxString(LoadResString(id)); }

int ResNumber(uint32_t id, int fallback) {
    const std::u16string s = LoadResString(id);
    std::string a(s.begin(), s.end());
    int v = 0;
    auto r = std::from_chars(a.data(), a.data() + a.size(), v);
    return r.ec == std::errc() && v > 0 ? v : fallback;
}

double ScaleX() { return g_dScaleX > 0 ? g_dScaleX : 1.0; }

void SetFontDeep(wxWindow* w) {
    if (!g_fontApp.IsOk()) return;
    w->SetFont(g_fontApp);
    for (wxWindow* child : w->GetChildren()) SetFontDeep(child);
}

// Alt alone puts the keyboard focus on the main frame's menu bar, also from
// deep inside a nested page.
void OnAltKey(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ALT) {
        auto* frame = wxDynamicCast(wxGetTopLevelParent(static_cast<wxWindow*>(event.GetEventObject())), wxFrame);
        if (frame && frame->GetMenuBar()) {
            frame->GetMenuBar()->SetFocus();
            return;
        }
    }
    event.Skip();
}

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
                               bool measureFrameWidth)
    : wxListbook(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLB_LEFT) {
    const int nav = static_cast<int>(ResNumber(IDS_NAV_WIDTH, 150) * ScaleX());
    GetListView()->SetMinSize(wxSize(nav, -1));
    GetListView()->SetSize(wxSize(nav, -1));
    for (int code : codes) {
        CSettingsPageModel& model = pages.Page(code);
        auto* wnd = CreateSettingsPageWnd(this, model);
        // The page size of the templates (451 x 302 dialog units).
        wnd->SetMinSize(wnd->ConvertDialogToPixels(wxSize(451, 302)));
        m_wnds.push_back(wnd);
        AddPage(wnd, ToWxString(model.Caption()), m_wnds.size() == 1);
    }
    SetFontDeep(this);
    // Every page is made and activated once, so that each is shown from now on.
    for (size_t i = 0; i < m_wnds.size(); ++i) {
        ChangeSelection(i);
        m_wnds[i]->Model().OnInitDialog();
        m_wnds[i]->Model().OnSetActive();
        if (i == 0 && measureFrameWidth) g_nFrameFixedWidth = m_wnds[0]->GetMinSize().GetWidth();
    }
    if (!m_wnds.empty()) {
        ChangeSelection(0);
        m_wnds[0]->Model().OnSetActive();
    }
    Bind(wxEVT_LISTBOOK_PAGE_CHANGING, &CSettingsSheet::OnChanging, this);
    Bind(wxEVT_LISTBOOK_PAGE_CHANGED, &CSettingsSheet::OnChanged, this);
    Bind(wxEVT_CHAR_HOOK, &OnAltKey);
}

void CSettingsSheet::OnChanging(wxBookCtrlEvent& event) {
    if (event.GetEventObject() != this) return event.Skip();
    const int old = event.GetOldSelection();
    if (old >= 0 && static_cast<size_t>(old) < m_wnds.size() && !m_wnds[static_cast<size_t>(old)]->Model().OnKillActive()) {
        event.Veto();
        return;
    }
    event.Skip();
}

void CSettingsSheet::OnChanged(wxBookCtrlEvent& event) {
    if (event.GetEventObject() != this) return event.Skip();
    const int sel = event.GetSelection();
    if (sel >= 0 && static_cast<size_t>(sel) < m_wnds.size()) m_wnds[static_cast<size_t>(sel)]->Model().OnSetActive();
    event.Skip();
}

// ---- function pages ----

CFuncPage::CFuncPage(wxWindow* parent, CSettingsPageSet& pages, int func, bool measureFrameWidth)
    : wxPanel(parent, wxID_ANY), m_nFunc(func) {
    m_pTop = new wxBoxSizer(wxVERTICAL);
    m_pSheet = new CSettingsSheet(this, pages, SheetCodes(func), measureFrameWidth);
    // The sheet fills the page below whatever the page shows above it.
    m_pTop->Add(m_pSheet, 1, wxEXPAND | wxTOP, 5);
    SetSizer(m_pTop);
    m_bCreated = 1;
}

CBaseNetBase::CBaseNetBase(wxWindow* parent, CSettingsPageSet& pages, int func)
    : CFuncPage(parent, pages, func, false) {
    auto* caption = new wxStaticText(this, wxID_ANY, wxString::FromUTF8("アドレス  リスト"));
    m_pList = new wxListCtrl(this, IDC_ADDRESS_LIST, wxDefaultPosition, wxSize(-1, 120),
                             wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_SUNKEN);
    m_pStatus = new wxStaticText(this, IDC_LAN_STATUS, wxString());
    m_pTop->Insert(0, caption, 0, wxLEFT | wxTOP, 5);
    m_pTop->Insert(1, m_pList, 0, wxEXPAND | wxLEFT | wxRIGHT, 3);
    m_pTop->Insert(2, m_pStatus, 0, wxEXPAND | wxLEFT | wxTOP, 5);
    SetFontDeep(this);
    Bind(wxEVT_CHAR_HOOK, &OnAltKey);
}

CFuncSheet::CFuncSheet(wxWindow* parent, CSettingsPageSet& pages, CFunctionPagesLogic& logic, bool lan)
    : wxNotebook(parent, wxID_ANY), m_logic(logic), m_bLan(lan) {
    const uint32_t* captions = lan ? kLanFuncCaptions : kUsbFuncCaptions;
    for (int func = 0; func < FUNC_COUNT; ++func) {
        CFuncPage* page = lan ? new CBaseNetBase(this, pages, func)
                              : new CFuncPage(this, pages, func, func == FUNC_BASE);
        m_pages[static_cast<size_t>(func)] = page;
        AddPage(page, Res(captions[func]), func == 0);
    }
    SetFontDeep(this);
    if (m_bLan) AdoptSelection();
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
            if (GetSelection() != old) ChangeSelection(static_cast<size_t>(old));
        });
        return;
    }
    if (old >= 0 && m_bLan) ShareTopRow(old);
    event.Skip();
}

void CFuncSheet::OnChanged(wxBookCtrlEvent& event) {
    if (event.GetEventObject() != this) return event.Skip();
    if (event.GetSelection() >= 0) m_logic.OnFunctionPageShown(event.GetSelection());
    event.Skip();
}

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
            list->SetItemState(i, i == row ? bits : 0, bits);
        }
    }
}

void CFuncSheet::ShareTopRow(int leaving) {
    auto* from = static_cast<CBaseNetBase*>(m_pages.at(static_cast<size_t>(leaving)));
    const int top = static_cast<int>(from->List()->GetTopItem());
    wxRect r;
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
        if (h > 0 && rows[i] != 0) others[i]->List()->ScrollList(0, rows[i] * h);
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
    if (m_bCreated) return;
    m_pFuncSheet = new CFuncSheet(this, m_pages, m_logic, m_bLan);
    GetSizer()->Add(m_pFuncSheet, 1, wxEXPAND | wxTOP, 5);
    m_bCreated = 1;
    Layout();
}

namespace {
CSettingsPageSet MakeSet(int transport, IPageSite& site, CQuboDocData& doc, const CSheetSettings::PageFactory& f) {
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
    m_pUsbTab = new CComTab(this, m_usbPages, m_usbLogic, false);
    m_pNetTab = new CComTab(this, m_lanPages, m_lanLogic, true);
    AddPage(m_pUsbTab, Res(IDS_TAB_USB), true);
    AddPage(m_pNetTab, Res(IDS_TAB_LAN), false);
    // The USB side is made with the sheet, the LAN side when first shown.
    m_pUsbTab->Create();
    SetFontDeep(this);
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CSheetSettings::OnChanged, this);
}

CSheetSettings::~CSheetSettings() {
    // Taking the pages away is no choice of a tab; the page windows go before
    // the models they show.
    Unbind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CSheetSettings::OnChanged, this);
    DeleteAllPages();
}

void CSheetSettings::OnChanged(wxBookCtrlEvent& event) {
    if (event.GetEventObject() != this) return event.Skip();
    const int transport = event.GetSelection() == 1 ? kTransportLan : kTransportUsb;
    // GTK also reports the first tab when the sheet is first mapped; that is no choice.
    if (transport == m_nShownTab) return event.Skip();
    m_nShownTab = transport;
    Tab(transport)->Create();
    OnTransportTabActivated(m_site, transport);
    event.Skip();
}

void CSheetSettings::ShowTab(int transport) {
    const size_t page = transport == kTransportLan ? 1 : 0;
    if (static_cast<size_t>(GetSelection()) == page) {
        Tab(transport)->Create();
        return;
    }
    SetSelection(page);
}

void CSheetSettings::EnablePages(bool enable, bool bothSides) {
    for (int t : {kTransportUsb, kTransportLan}) {
        if (t == kTransportLan && !bothSides) break;
        CFuncSheet* fs = Tab(t)->FuncSheet();
        if (!fs) continue;
        for (int func = 0; func < FUNC_COUNT; ++func) {
            CSettingsSheet* sheet = fs->Page(func)->Sheet();
            for (size_t i = 0; i < sheet->PageCount(); ++i)
                if (sheet->PageWnd(i)->Model().m_nShown) sheet->PageWnd(i)->EnableActions(enable);
        }
    }
}

void CSheetSettings::EnableBasicSheet(int transport, bool enable) {
    if (CFuncSheet* fs = Tab(transport)->FuncSheet()) fs->Page(FUNC_BASE)->Sheet()->Enable(enable);
}

int CSheetSettings::ReadSavedTab() {
    wxConfigBase* cfg = wxConfigBase::Get(false);
    long v = 0;
    if (!cfg || !cfg->Read("/Settings/Tab", &v)) return 0;
    return static_cast<int>(v);
}

void CSheetSettings::WriteSavedTab(int tab) {
    if (wxConfigBase* cfg = wxConfigBase::Get(false)) {
        cfg->Write("/Settings/Tab", static_cast<long>(tab));
        cfg->Flush();
    }
}
