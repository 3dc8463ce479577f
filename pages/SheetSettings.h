#pragma once
// The page tree of the view: the outer sheet with one tab per transport, each
// tab's sheet of four function pages, and in each function page a settings
// sheet of settings pages. The tree owns the page models of both transports;
// the LAN side gets its windows when its tab is first shown.

#include <wx/listbook.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "pages/PageTree.h"
#include "pages/SettingsPageWnd.h"
#include "pages/SettingsPages.h"

class CSheetSettings;

// A settings sheet: the pages in a list on the left.
class CSettingsSheet : public wxListbook {
public:
    CSettingsSheet(wxWindow* parent, CSettingsPageSet& pages, const std::vector<int>& codes, bool measureFrameWidth);
    CSettingsPageWnd* PageWnd(size_t i) { return m_wnds.at(i); }
    size_t PageCount() const { return m_wnds.size(); }

private:
    void OnChanging(wxBookCtrlEvent& event);
    void OnChanged(wxBookCtrlEvent& event);

    std::vector<CSettingsPageWnd*> m_wnds;
};

// One function page (basic settings, time, recording, send test).
class CFuncPage : public wxPanel {
public:
    CFuncPage(wxWindow* parent, CSettingsPageSet& pages, int func, bool measureFrameWidth);
    int Func() const { return m_nFunc; }
    CSettingsSheet* Sheet() { return m_pSheet; }

    int m_bCreated = 0;

protected:
    wxBoxSizer* m_pTop = nullptr;
    CSettingsSheet* m_pSheet = nullptr;
    int m_nFunc;
};

// The LAN function pages: the address list and the status line above the sheet.
class CBaseNetBase : public CFuncPage {
public:
    CBaseNetBase(wxWindow* parent, CSettingsPageSet& pages, int func);
    wxListCtrl* List() { return m_pList; }
    wxStaticText* StatusLine() { return m_pStatus; }
    int m_nTopIndex = 0;

private:
    wxListCtrl* m_pList = nullptr;
    wxStaticText* m_pStatus = nullptr;
};

// The four function pages of a transport.
class CFuncSheet : public wxNotebook {
public:
    CFuncSheet(wxWindow* parent, CSettingsPageSet& pages, CFunctionPagesLogic& logic, bool lan);
    CFuncPage* Page(int func) { return m_pages.at(static_cast<size_t>(func)); }

    int m_bCreated = 0;

private:
    void OnChanging(wxBookCtrlEvent& event);
    void OnChanged(wxBookCtrlEvent& event);
    // The LAN lists: one selection and one top row.
    void AdoptSelection();
    void ShareTopRow(int leaving);

    CFunctionPagesLogic& m_logic;
    std::array<CFuncPage*, FUNC_COUNT> m_pages{};
    bool m_bLan;
};

// The tab of a transport; it makes its function sheet when first shown.
class CComTab : public wxPanel {
public:
    CComTab(wxWindow* parent, CSettingsPageSet& pages, CFunctionPagesLogic& logic, bool lan);
    void Create();
    CFuncSheet* FuncSheet() { return m_pFuncSheet; }

    int m_bCreated = 0;

private:
    CSettingsPageSet& m_pages;
    CFunctionPagesLogic& m_logic;
    CFuncSheet* m_pFuncSheet = nullptr;
    bool m_bLan;
};

class CSheetSettings : public wxNotebook {
public:
    // Makes the page of a code for a transport; empty: the page classes. Tests put their own pages in.
    using PageFactory = std::function<std::unique_ptr<CSettingsPageModel>(int transport, int code)>;

    CSheetSettings(wxWindow* parent, IPageSite& site, CQuboDocData& doc, const PageFactory& factory = {});
    ~CSheetSettings() override;

    CSettingsPageSet& Pages(int transport) { return transport == kTransportUsb ? m_usbPages : m_lanPages; }
    CFunctionPagesLogic& Logic(int transport) { return transport == kTransportUsb ? m_usbLogic : m_lanLogic; }
    CComTab* Tab(int transport) { return transport == kTransportUsb ? m_pUsbTab : m_pNetTab; }

    // The send and action buttons of the shown pages of the USB side, and of
    // the LAN side too with bothSides.
    void EnablePages(bool enable, bool bothSides);
    // The sheet of basic settings of a transport, e.g. while it is read.
    void EnableBasicSheet(int transport, bool enable);
    // Shows a transport's tab (the LAN side is made on its first showing).
    void ShowTab(int transport);

    // The profile value "Tab" (section "Settings"); 0 when absent.
    static int ReadSavedTab();
    static void WriteSavedTab(int tab);

private:
    void OnChanged(wxBookCtrlEvent& event);

    IPageSite& m_site;
    CSettingsPageSet m_usbPages;
    CSettingsPageSet m_lanPages;
    CFunctionPagesLogic m_usbLogic;
    CFunctionPagesLogic m_lanLogic;
    CComTab* m_pUsbTab = nullptr;
    CComTab* m_pNetTab = nullptr;
    int m_nShownTab = kTransportUsb;
};
