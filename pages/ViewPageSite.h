#pragma once
// What the pages need of the main view, taken from the view's exchange logic
// and its window: the page codes, the state, the send command, message boxes,
// the help files and the profile value "Tab".

#include <wx/window.h>

#include "core/pages/SetCurTime.h"
#include "core/pages/SettingsPage.h"
#include "core/view/ViewLogic.h"
#include "platform/StringIds.h"

class CSheetSettings;

class CViewPageSite : public IPageSite, public ICurTimeSite {
public:
    // `window` is the target of the posted messages (the view's window).
    CViewPageSite(CQuboViewLogic& view, wxWindow* window) : m_view(view), m_pWindow(window) {}
    void SetTree(CSheetSettings* tree) { m_pTree = tree; }

    int32_t& PageCode(int transport) override;
    void PostShowMessage(uint32_t id) override;
    void PostShowText(std::u16string text) override;
    void ShowMessageBox(std::u16string_view text) override;
    void EnablePages(bool enable, bool bothSides) override;
    void SendSettings() override;
    void ShowHelpTopic(uint32_t contextId) override;
    void ShowOperationGuide() override;
    int ViewState() override;
    void SetTransport(int transport) override;
    void SaveTab(int tab) override;
    IDeviceExchanges* ViewComm() override { return &m_view; }

    // ---- ICurTimeSite ----
    void ShowProgress(std::u16string_view text) override;
    void HideProgress() override;
    void ShowInfoBox(std::u16string_view text) override;
    void ReloadDspList(int transport, int parts) override;

private:
    CQuboViewLogic& m_view;
    wxWindow* m_pWindow;
    CSheetSettings* m_pTree = nullptr;
};

// Opens the help file that string `fileNameId` names, in the program folder,
// with the desktop's viewer; a missing file is ignored. The context id is
// traced, not passed.
void OpenHelpFile(uint32_t fileNameId, uint32_t contextId);
