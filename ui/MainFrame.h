#pragma once
// The main window: menu 128, a one-pane status bar, the placement kept in the
// profile section "MainFrame", and the view's say before it closes.

#include <wx/frame.h>

#include <string_view>

#include "ui/MenuCommandId.h"

class COpeSearch;

// The window scale of this display (see ScaleFromDpi), set when the frame is
// made; page layouts and default sizes multiply their pixel constants by it.
extern double g_dScaleX;
extern double g_dScaleY;
// Width of the USB basic-settings sheet's first page; 0 until that sheet
// exists. The frame's width follows it.
extern int g_nFrameFixedWidth;

// What the frame asks of the view.
class IMainFrameView {
public:
    virtual ~IMainFrameView() = default;
    // 1 when the frame may close now.
    virtual int ConfirmClose() = 0;
    // 0 USB tab, 1 LAN tab.
    virtual int GetTransport() const = 0;
    virtual void OnGetSettings() = 0;
    virtual void OnFactoryReset() = 0;
    virtual void OnAppAbout() = 0;
    // The frame is going: the progress box goes first.
    virtual void DestroyProgress() = 0;
    // The event log of the shown side.
    virtual void OnGetLog() = 0;
    virtual void OnManageAddressList() = 0;
    // The LAN tab's search of the basic page's list and the web page of its selected device.
    virtual void OnUpdateAddressList() = 0;
    virtual void OnBrowser() = 0;
    virtual void OnHelpTopics() = 0;
    virtual void OnOperationGuide() = 0;
    // The view's progress box.
    virtual void ShowProgress(std::u16string_view text) = 0;
    virtual void HideProgress() = 0;
};

// Menu commands of the bar.
enum : int {
    ID_APP_EXIT = MenuCommandId(57665),
    ID_APP_ABOUT = MenuCommandId(57664),
    ID_GET_SETTINGS = MenuCommandId(32832),
    ID_GET_LOG = MenuCommandId(32833),
    ID_MANAGE_ADDRESS_LIST = MenuCommandId(32775),
    ID_UPDATE_ADDRESS_LIST = MenuCommandId(32823),
    ID_BROWSER = MenuCommandId(32828),
    ID_SEARCH_DEVICES = MenuCommandId(32782),
    ID_FACTORY_RESET = MenuCommandId(32791),
    ID_HELP_TOPICS = MenuCommandId(32795),
    ID_OPERATION_GUIDE = MenuCommandId(32797),
};

class CMainFrame : public wxFrame {
public:
    CMainFrame();
    ~CMainFrame() override;
    bool Create(const wxString& title);
    bool Show(bool show = true) override;

    void SetView(IMainFrameView* view) { m_pView = view; }

    // Status-bar pane 0 of the frame, from anywhere on the user-interface thread.
    using wxFrame::SetStatusText;
    static void SetStatusText(std::u16string_view text);

    // Placement from the profile; called just before the frame is first shown.
    void PlaceFromProfile();
    // Moves the frame; its width becomes the pinned one.
    void PlaceAt(const wxRect& rc);
    // Placement into the profile; called when the frame goes.
    void SavePlacement();
    // The size limits: the minimum height and, once the settings sheet has
    // one, the pinned width (least and most width alike): the user changes
    // the height only.
    void ApplySizeHints();

    // Another start asked for this window.
    void RestoreAndRaise();
    int GetRaiseRequests() const { return m_nRaiseRequests; }
    // The device search dialog, made hidden with the frame, going with it.
    COpeSearch* GetSearchDialog() const { return m_pSearch; }

private:
    void BuildMenu();
    void UpdateScale();
    void OnClose(wxCloseEvent& event);
    void OnCommand(wxCommandEvent& event);
    void OnUpdateCommand(wxUpdateUIEvent& event);

    void OnSearchDevices();
    void DestroySearchDialog();

    IMainFrameView* m_pView = nullptr;
    COpeSearch* m_pSearch = nullptr;
    int m_nRaiseRequests = 0;
    // The width the program gave the frame last; 0 before its placement.
    int m_nPinnedWidth = 0;
    // The height the frame's pages need, as last measured.
    int m_nNeededHeight = 0;
};

extern CMainFrame* g_pMainFrame;

// A page inside the main frame got a new least size: the frame's least
// height follows, and the frame grows to it when it is lower.
void FitFrameToPages(wxWindow* inside);
