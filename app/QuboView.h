#pragma once
// The main view: the window of the view's logic. It maps the logic's timers,
// boxes and status text to wx, forwards device arrival and removal to the
// user-interface thread, and holds the page tree below the tabs.

#include <wx/panel.h>
#include <wx/timer.h>

#include <map>
#include <memory>
#include <vector>

#include "core/eventlog/LogDspLogic.h"
#include "pages/ViewPageSite.h"
#include "core/store/AddressList.h"
#include "ui/MainFrame.h"
#include "core/view/ViewLogic.h"

class CBaseNetBase;
class CDspMessage;
class CLanListViewLink;
class wxBookCtrlEvent;
class CLogDsp;
class CQubo_ZodozozUvoDoc;
class CSheetSettings;
namespace vexacomm {
class DeviceWatcher;
}

class CQubo_ZodozozUvoView : public wxPanel, public IViewHost, public IMainFrameView {
public:
    explicit CQubo_ZodozozUvoView(CQubo_ZodozozUvoDoc& doc);
    ~CQubo_ZodozozUvoView() override;

    bool Create(CMainFrame* frame);
    // The initial update; false when the progress box cannot be created.
    bool OnInitialUpdate();

    CQuboViewLogic& Logic() { return m_logic; }
    CDspMessage* GetProgress() const { return m_pProgress; }
    CSheetSettings* GetTree() const { return m_pTree; }
    CViewPageSite& Site() { return m_site; }
    CLogDsp* GetLogWindow() const { return m_pLogDsp; }
    std::vector<AddressListEntry> m_addressList;

    // ---- IViewHost ----
    void ShowMessage(std::u16string_view text, MessageIcon icon) override;
    bool AskYesNo(std::u16string_view text) override;
    void ShowProgress(std::u16string_view text) override;
    void HideProgress() override;
    void SetStatusText(std::u16string_view text) override;
    void EnablePages(bool enable, bool bothSides) override;
    void EnableBasicSheet(int transport, bool enable) override;
    void LockSettingsSheets(int transport, bool lock) override;
    void StartTimer(int id, int ms) override;
    void ShowWaitBox(std::u16string_view text) override;
    bool IsWaitBoxVisible() override;
    void DestroyWaitBox() override;
    void RefreshAddressLists() override;
    void SetSearchPending() override;
    ICommPages& Pages(int transport) override;
    void KillTimer(int id) override;
    bool IsViewVisible() override;
    void ShowLanTab() override;
    void PostClose() override;
    bool BoxShown() override;

    // ---- IMainFrameView ----
    int ConfirmClose() override;
    int GetTransport() const override { return m_logic.m_nTransport; }
    void OnGetSettings() override;
    void OnFactoryReset() override;
    void OnAppAbout() override;
    void DestroyProgress() override;
    void OnGetLog() override;
    void OnManageAddressList() override;
    void OnUpdateAddressList() override;
    void OnBrowser() override;
    void OnHelpTopics() override;
    void OnOperationGuide() override;

    // The four LAN function pages, basic settings first; empty until the LAN tab was first shown.
    std::vector<CBaseNetBase*> LanPages() const;
    // The LAN lists reach the view once they exist; true when they do.
    bool ConnectLanLists();
    CLanListViewLink* GetLanListLink() const { return m_pLanLink.get(); }

    // Shows a string-table text from a page, when it has one.
    void OnShowMessage(uint32_t id);

private:
    void OnTimerEvent(wxTimerEvent& event);
    void OnTabChanged(wxBookCtrlEvent& event);

    CQuboViewLogic m_logic;
    CViewPageSite m_site;
    CViewLogLink m_logLink;
    // A child window, but deleted by the view before the logic it uses.
    CSheetSettings* m_pTree = nullptr;
    // The event-log window of the USB side.
    CLogDsp* m_pLogDsp = nullptr;
    std::map<int, std::unique_ptr<wxTimer>> m_timers;
    CDspMessage* m_pProgress = nullptr;
    CDspMessage* m_pWaitBox = nullptr;
    std::unique_ptr<vexacomm::DeviceWatcher> m_watcher;
    // The LAN lists' way to the view's exchanges; the pages hold it from their first showing.
    std::unique_ptr<CLanListViewLink> m_pLanLink;
};

extern CQubo_ZodozozUvoView* g_pView;
