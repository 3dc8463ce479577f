#pragma once
// The window of the three pages that carry the e-mail/FTP server group: the
// grid on the left (with the schedule and limit items those pages need) and
// the group's edits, lists and check box on the right.

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <map>
#include <optional>

#include "core/pages/MailFtpPage.h"
#include "pages/SettingsPageWnd.h"

class CMailFtpPageWnd : public CSettingsPageWnd, public IMailFtpPageView {
public:
    CMailFtpPageWnd(wxWindow* parent, CMailFtpPage& model);
    ~CMailFtpPageWnd() override;

    CMailFtpPage& Page() { return m_page; }
    // The grid property of an item (this window makes its own).
    wxPGProperty* PropertyOf(int id) const override;
    wxWindow* Control(int id) const;

    // ---- IPageModelView ----
    void OnGridBuilt() override;
    void OnGridChanged() override;

    // ---- IMailFtpPageView ----
    void ReadControls(CMailFtpPage& page) override;
    void ShowControls(const CMailFtpPage& page) override;
    void FocusControl(int id) override;
    void FocusAfterFailedCheck() override;

    // A schedule item's picker set a new text.
    void OnScheduleChanged(wxPGProperty* p);

private:
    void BuildGroup(wxSizer* column);
    wxPGProperty* MakeItemProperty(const CPageItem& item);
    void SyncItem(const CPageItem& item, wxPGProperty* p);
    void OnItemChanged(wxPropertyGridEvent& event);
    void Deliver(wxPGProperty* p);
    // The limit items' boxes as the user left them, into the page.
    void PassLimitChecks(CMailFtpPage& page);

    CMailFtpPage& m_page;
    std::map<int, wxPGProperty*> m_items;
    std::map<int, wxWindow*> m_controls;
    std::map<int, wxStaticText*> m_labels;
    bool m_bSyncing = false;
    // The control the last failed check named, until its message is over.
    std::optional<int> m_refusalFocus;
};
