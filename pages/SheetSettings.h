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

#include <wx/timer.h>

#include "core/lan/LanListModel.h"
#include "pages/LanListCtrl.h"
#include "core/pages/PageTree.h"
#include "pages/SettingsPageWnd.h"
#include "core/pages/SettingsPages.h"

class CSheetSettings;
class CDspMessage;
class CLogDsp;
class ILogViewLink;
class wxMenu;

// A settings sheet: the pages in a list on the left. The list holds a frame
// per page; a page's window is made in it when the page is first selected or
// asked for, so that the start does not build grids nobody sees yet. The
// sheet itself is made when its function page is first shown; its pages were
// set up (activated once each) at the start all the same.
class CSettingsSheet : public wxListbook {
public:
    CSettingsSheet(wxWindow* parent, CSettingsPageSet& pages, const std::vector<int>& codes, bool pagesSetUp,
                   bool measureFrameWidth);
    // What making the sheet does to its pages' models: each activated once, the first last.
    static void SetUpPages(CSettingsPageSet& pages, const std::vector<int>& codes);
    // The page's window, made now if it was not yet.
    CSettingsPageWnd* PageWnd(size_t i);
    // The page's window if it was made, else nullptr.
    CSettingsPageWnd* MadePageWnd(size_t i) const { return m_wnds.at(i); }
    size_t PageCount() const { return m_wnds.size(); }
    // The send buttons of the pages made, also of those made later.
    void EnableActions(bool enable);

private:
    void OnChanging(wxBookCtrlEvent& event);
    void OnChanged(wxBookCtrlEvent& event);

    std::vector<CSettingsPageModel*> m_models;
    std::vector<wxPanel*> m_frames;
    std::vector<CSettingsPageWnd*> m_wnds;
    bool m_bActionsEnabled = true;
};

// One function page (basic settings, time, recording, send test). Only the
// basic-settings page is on view when the function sheet is made; the others
// make their settings sheet when first shown.
class CFuncPage : public wxPanel {
public:
    // With sheetGrows the sheet takes the page's whole height; else the
    // height its pages need, and what the page shows above it takes the rest.
    CFuncPage(wxWindow* parent, CSettingsPageSet& pages, int func, bool measureFrameWidth, bool sheetGrows = true);
    int Func() const { return m_nFunc; }
    // The settings sheet; null until the page was first shown.
    CSettingsSheet* Sheet() { return m_pSheet; }
    void MakeSheet();
    // The sheet's enabled state and its send buttons, also for a sheet made later.
    void EnableSheet(bool enable);
    void EnableActions(bool enable);

    int m_bCreated = 0;

protected:
    void AddSheet();

    wxBoxSizer* m_pTop = nullptr;
    CSettingsSheet* m_pSheet = nullptr;
    CSettingsPageSet& m_pages;
    int m_nFunc;
    bool m_bSheetGrows;
    bool m_bSheetEnabled = true;
    bool m_bActionsEnabled = true;
};

// The LAN function pages: the address list and the status line above the
// sheet. The list's logic is the model's; this page maps it to the widgets.
class CBaseNetBase : public CFuncPage, private ILanListWindow {
    CLanListModel m_model;  // first: m_nTopIndex refers into it

public:
    CBaseNetBase(wxWindow* parent, CSettingsPageSet& pages, int func);
    ~CBaseNetBase() override;
    CLanListCtrl* List() { return m_pList; }
    bool Layout() override;
    wxStaticText* StatusLine() { return m_pStatus; }
    CLanListModel& Model() { return m_model; }
    int& m_nTopIndex;

    // ---- for the view ----
    // The exchanges, the address-list dialog and the settings pages' reset;
    // the event-log window's link to the view. Without them a read does nothing.
    void SetLanListView(ILanListView* view) { m_model.SetView(view); }
    void SetLogViewLink(ILogViewLink* link) { m_pLogLink = link; }
    // The view's refresh of the address lists (and of a connected device that left them).
    void ReloadAddressList() { m_model.ReloadAddressList(); }
    void FillList() { m_model.FillList(); }
    int IsInAddressList(std::u16string_view address, int32_t port) const {
        return m_model.IsInAddressList(address, port);
    }
    void ClearConnectedDevice() { m_model.ClearConnectedDevice(); }
    int GetSelectedDevice(std::u16string& address, int32_t& port, std::u16string& password) {
        return m_model.GetSelectedDevice(address, port, password);
    }
    // Menu commands of the view and the main frame on the LAN tab.
    void OnNetListGetSettings() { m_model.OnNetListGetSettings(); }
    void OnNetListGetLog() { m_model.OnNetListGetLog(); }
    void OnNetListBrowser() { m_model.OnNetListBrowser(); }
    LanSearchOutcome SearchLanDevices() { return m_model.SearchLanDevices(); }
    // A send appended a device: one more search when the LAN tab is next shown.
    void SetSearchPending() { m_model.m_bSearchPending = 1; }
    void OnLanTabActivated() { m_model.OnLanTabActivated(); }
    // The page came up: the status of the LAN device read last.
    void ShowLanStatus();
    // The four lists of a LAN function sheet keep selection and columns in step.
    static void LinkLists(const std::array<CFuncPage*, FUNC_COUNT>& pages);

    // The context menu of a kind (325 or 326); the caller owns it.
    static wxMenu* MakeContextMenu(int menu);
    // For the GUI tests: answers the password dialog.
    using PasswordHook = std::function<bool(std::u16string& password)>;
    static void SetPasswordHook(PasswordHook hook);
    CLogDsp* LogWindow() const { return m_pLogDsp; }
    CDspMessage* SearchBox() const { return m_pSearchBox; }

private:
    // ---- ILanListWindow ----
    bool HasListWindow() override { return m_pList != nullptr; }
    void ShowRows(const std::vector<LanListRow>& rows, int select) override;
    int SelectedRow() override { return m_pList->SelectedRow(); }
    void SelectRow(int row) override;
    void SetRowText(int row, int column, std::u16string_view text) override { m_pList->SetRowText(row, column, text); }
    void SetStatusLine(std::u16string_view text) override;
    int TopRow() override { return static_cast<int>(m_pList->GetTopItem()); }
    int RowHeight() override { return m_pList->RowHeight(); }
    bool IsPageVisible() override { return IsShownOnScreen(); }
    void ScrollPixels(int dy) override { m_pList->ScrollPixels(dy); }
    void SetColumnWidth(int column, int width) override { m_pList->SetLogicalWidth(column, width); }
    std::vector<int> ColumnOrder() override { return m_pList->Order(); }
    void SetColumnOrder(const std::vector<int>& order) override { m_pList->SetOrder(order); }
    void StartTimer(int id, int ms) override;
    void KillTimer(int id) override;
    void ShowSearchBox(std::u16string_view text) override;
    void DestroySearchBox() override;
    void ShowMessage(std::u16string_view text) override;
    bool AskYesNo(std::u16string_view text) override;
    bool AskPassword(std::u16string& password) override;
    int PasswdOpt() override;
    void OpenLogWindow(std::u16string_view address, int32_t port, std::u16string_view password) override;
    void OpenBrowser(std::u16string_view url) override;
    void* SearchParent() override { return this; }

    void OnTimer(wxTimerEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);

    void ShareSelection();
    // The main view, the window the page tree sits in: progress boxes centre on it.
    wxWindow* ViewWindow();

    // The list's least height: four rows.
    void FitListHeight();

    CLanListCtrl* m_pList = nullptr;
    // Set while the program itself selects rows: those selections are not the user's to share.
    bool m_bSelecting = false;
    wxStaticText* m_pStatus = nullptr;
    wxTimer m_searchTimer;
    wxTimer m_pendingTimer;
    CDspMessage* m_pSearchBox = nullptr;
    CLogDsp* m_pLogDsp = nullptr;
    ILogViewLink* m_pLogLink = nullptr;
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
    // Locked, the settings sheets of a transport take no input (while its
    // exchanges run); an entry still open in one of their grids is taken first.
    void LockSheets(int transport, bool lock);
    // Shows a transport's tab (the LAN side is made on its first showing).
    void ShowTab(int transport);

    // The profile value "Tab" (section "Settings"); 0 when absent.
    static int ReadSavedTab();
    static void WriteSavedTab(int tab);

private:
    void OnChanged(wxBookCtrlEvent& event);
    // Makes a transport's tab and gives its sheets their enabled state and
    // their pages' action buttons theirs.
    void CreateTab(int transport);
    void ApplySheetStates(int transport);

    IPageSite& m_site;
    CSettingsPageSet m_usbPages;
    CSettingsPageSet m_lanPages;
    CFunctionPagesLogic m_usbLogic;
    CFunctionPagesLogic m_lanLogic;
    CComTab* m_pUsbTab = nullptr;
    CComTab* m_pNetTab = nullptr;
    int m_nShownTab = kTransportUsb;
    std::array<bool, 2> m_bLocked{};
    std::array<bool, 2> m_bBasicOff{};
    std::array<bool, 2> m_bActionsOff{};
};
