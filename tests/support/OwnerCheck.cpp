// Every modal dialog and message box must hang from an owner that outlives
// it. A box with no owner, or one that hangs from a page or from a progress
// box, is destroyed with a window that went while it was up.

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <string>
#include <vector>

#include "tests/support/GuiTestSupport.h"

namespace qubotest {
namespace {

std::string Describe(wxDialog* dialog) {
    wxString text = dialog->GetClassInfo()->GetClassName();
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) text += " \"" + box->GetMessage() + "\"";
    else if (!dialog->GetTitle().empty()) text += " \"" + dialog->GetTitle() + "\"";
    return text.utf8_string();
}

// Empty when the window can own a box: a top-level window that is not a
// transient box, whose own owners up to one without owner are so too.
std::string OwnerFault(wxWindow* owner) {
    if (!owner) return "has no owner";
    if (!owner->IsTopLevel())
        return std::string("hangs from a window inside another (") +
               wxString(owner->GetClassInfo()->GetClassName()).utf8_string() + ")";
    for (wxWindow* w = owner; w;) {
        if (w->IsBeingDeleted()) return "hangs from a window being deleted";
        if (w->HasExtraStyle(wxWS_EX_TRANSIENT))
            return std::string("hangs from a box the program destroys on its own (") +
                   wxString(w->GetClassInfo()->GetClassName()).utf8_string() + ")";
        wxWindow* up = w->GetParent();
        w = up ? wxGetTopLevelParent(up) : nullptr;
    }
    return {};
}

}  // namespace

class OwnerCheck::Watch : public wxModalDialogHook {
public:
    Watch() { Register(); }

protected:
    int Enter(wxDialog* dialog) override {
        // The launcher's own window is its program's main window.
        if (wxTheApp && wxTheApp->GetTopWindow() == dialog) return wxID_NONE;
        const std::string fault = OwnerFault(dialog->GetParent());
        if (!fault.empty()) ADD_FAILURE() << Describe(dialog) << " " << fault;
        m_open.push_back({dialog, dialog->GetParent()});
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override {
        for (auto it = m_open.begin(); it != m_open.end(); ++it) {
            if (it->dialog != dialog) continue;
            if (it->hadOwner && (!it->owner || it->owner->IsBeingDeleted()))
                ADD_FAILURE() << Describe(dialog) << " lost its owner while it was up";
            m_open.erase(it);
            return;
        }
    }

private:
    struct Open {
        Open(wxDialog* d, wxWindow* o) : dialog(d), owner(o), hadOwner(o != nullptr) {}
        wxDialog* dialog;
        wxWeakRef<wxWindow> owner;
        bool hadOwner;
    };
    std::vector<Open> m_open;
};

OwnerCheck::OwnerCheck() : m_pWatch(new Watch) {}
OwnerCheck::~OwnerCheck() { delete m_pWatch; }

}  // namespace qubotest
