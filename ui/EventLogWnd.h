#pragma once
// The modeless event-log window of one device (USB or a LAN device): reads the
// log by itself shortly after it opens, shows it newest first in a virtual
// list, clears it on the device and exports it as text. Its close buttons hide
// it; its owner destroys it.

#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/eventlog/LogDspLogic.h"

class wxButton;
class wxConfigBase;
class CDspMessage;

// Control ids of the window.
enum : int {
    IDC_LOG_LIST = 1081,
    IDC_LOG_CLEAR = 1088,
    IDC_LOG_GET = 1089,
    IDC_LOG_EXPORT = 1090,
    IDT_LOG_READ = 1000,
};

// The section "Settings" of a wxConfigBase (the program's profile when null).
class CWxLogProfile : public ILogProfile {
public:
    explicit CWxLogProfile(wxConfigBase* config = nullptr) : m_pConfig(config) {}
    int GetInt(std::u16string_view section, std::u16string_view key, int fallback) override;
    void SetInt(std::u16string_view section, std::u16string_view key, int value) override;

private:
    wxConfigBase* Config() const;
    wxConfigBase* m_pConfig;
};

class CLogDsp : public wxDialog, private ILogDspHost {
public:
    // view may be null (no pages to disable, date format 0, no USB serial).
    CLogDsp(ILogViewLink* view, int transport, std::u16string_view address, int32_t port,
            std::u16string_view password, wxConfigBase* config = nullptr);
    ~CLogDsp() override;

    // Creates the window hidden, sized from the profile, and starts the read
    // timer. The progress box centres on view (the main view; this window when null).
    bool Create(wxWindow* parent, wxWindow* view);

    CLogDspLogic& Logic() { return m_logic; }
    wxListCtrl* GetList() const { return m_pList; }
    CDspMessage* GetProgress() const { return m_pProgress; }

    // The password dialog; by default a plain password entry box.
    using PasswordPrompt = std::function<bool(wxWindow* parent, std::u16string& password)>;
    static void SetPasswordPrompt(PasswordPrompt prompt);
    // For the GUI tests: answers the save-file dialog (an empty text is Cancel).
    using SaveFileHook = std::function<wxString(wxWindow* parent)>;
    static void SetSaveFileHook(SaveFileHook hook);

    // Column widths and outer size into the profile.
    void SaveLayout();
    // Places the list and the buttons in the client area.
    void Relayout();
    // The layout of a profile without one.
    LogLayout DefaultLayout() const;

private:
    // ---- ILogDspHost ----
    void ShowMessage(std::u16string_view text, MessageIcon icon) override;
    bool AskYesNo(std::u16string_view text) override;
    bool AskPassword(std::u16string& password) override;
    void ShowProgress(std::u16string_view text) override;
    void HideProgress() override;
    void EnableButtons(bool enable) override;
    void SetItemCount(long count) override;

    void OnTimer(wxTimerEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnClearLog(wxCommandEvent& event);
    void OnGetLog(wxCommandEvent& event);
    void OnExportLog(wxCommandEvent& event);
    // The save-file dialog, opened at the name asked before; empty when cancelled.
    wxString AskExportPath(const wxString& previous);

    CWxLogProfile m_profile;
    CLogDspLogic m_logic;
    wxListCtrl* m_pList = nullptr;  // virtual: rows come from m_logic
    wxButton* m_pExport = nullptr;
    wxButton* m_pClear = nullptr;
    wxButton* m_pGet = nullptr;
    wxButton* m_pOK = nullptr;
    CDspMessage* m_pProgress = nullptr;
    wxWeakRef<wxWindow> m_progressOn;
    wxTimer m_timer;
};

// For the owners (the main view for USB, the LAN device list for a LAN
// device): destroys the window the owner holds, opens a new one and shows it.
// viewWindow is the main view, which the progress box centres on.
CLogDsp* OpenLogWindow(wxWindow* parent, wxWindow* viewWindow, CLogDsp*& current, ILogViewLink* view, int transport,
                       std::u16string_view address = {}, int32_t port = 0, std::u16string_view password = {});
