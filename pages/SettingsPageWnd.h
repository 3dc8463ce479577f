#pragma once
// The window of a settings page: a property grid that shows the page model's
// items with their marks and availability, and along the bottom the send,
// help and operation-guide buttons. A page with its own controls derives
// from it; a page without a grid gets only the panel.

#include <wx/button.h>
#include <wx/panel.h>

#include <map>

#include "core/pages/SettingsPage.h"
#include "ui/BasePGCtrl.h"

inline constexpr int IDC_SEND_SETTINGS = 1095;
inline constexpr int IDC_HELP = 1030;
inline constexpr int IDC_OPERATION_GUIDE = 1130;

class CSettingsPageWnd : public wxPanel, public IPageModelView {
public:
    CSettingsPageWnd(wxWindow* parent, CSettingsPageModel& model);
    ~CSettingsPageWnd() override;

    CSettingsPageModel& Model() { return m_model; }
    CBasePGCtrl* Grid() { return m_pGrid; }
    // The grid with its description area; null on pages without a grid.
    CBasePGDescHolder* GridHolder() { return m_pHolder; }
    wxButton* SendButton() { return m_pSend; }
    // The grid property of an item; null when the item has none.
    virtual wxPGProperty* PropertyOf(int id) const;
    // The property name of an item: captions repeat within a page, ids do not.
    static wxString ItemName(int id) { return wxString::Format("item%d", id); }

    // The action buttons follow the idle flag.
    virtual void EnableActions(bool enable);
    // True while the page runs an exchange of its own that it can stop: its
    // sheet stays usable and the page itself keeps the rest still.
    virtual bool RunsOwnExchange() const { return false; }
    // The page's check failed and its message is over: the control the check
    // named takes the keys again.
    virtual void FocusAfterFailedCheck() {}

    // ---- IPageModelView ----
    void OnGridBuilt() override;
    void OnGridChanged() override;
    std::optional<int> CommitOpenEdit() override;

protected:
    // The item a property of the grid shows; none for another property.
    std::optional<int> ItemIdOf(const wxPGProperty* p) const;
    void OnPropertyChanged(wxPropertyGridEvent& event);

private:
    void SyncItem(const CPageItem& item, wxPGProperty* p);
    static wxPGProperty* MakeProperty(const CPageItem& item);

    CSettingsPageModel& m_model;
    CBasePGDescHolder* m_pHolder = nullptr;
    CBasePGCtrl* m_pGrid = nullptr;
    wxButton* m_pSend = nullptr;
    std::map<int, wxPGProperty*> m_props;
    bool m_bSyncing = false;
};
