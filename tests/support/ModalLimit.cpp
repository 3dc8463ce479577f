// Modal dialogs kept to a time limit: a test that waits on one that nobody
// closes fails at the limit instead of hanging until ctest's time-out.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include <algorithm>
#include <vector>

#include "tests/support/GuiTestSupport.h"

namespace qubotest {
namespace {

using Clock = std::chrono::steady_clock;

class ModalWatch : public wxModalDialogHook {
public:
    std::chrono::milliseconds limit{0};

    ModalWatch() {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
        Register();
    }
    ~ModalWatch() override { m_timer.Stop(); }

protected:
    int Enter(wxDialog* dialog) override {
        m_open.push_back({dialog, Clock::now(), false});
        if (!m_timer.IsRunning()) m_timer.Start(100);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override {
        m_open.erase(std::remove_if(m_open.begin(), m_open.end(), [&](const Open& o) { return o.dialog == dialog; }),
                     m_open.end());
        if (m_open.empty()) m_timer.Stop();
    }

private:
    struct Open {
        wxDialog* dialog;
        Clock::time_point since;
        bool closing;
    };

    // Only the innermost dialog: ending an outer one would end the inner one's loop.
    void Tick() {
        if (m_open.empty()) return;
        Open& top = m_open.back();
        if (top.closing || Clock::now() - top.since < limit) return;
        top.closing = true;
        wxString text = top.dialog->GetTitle();
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(top.dialog))
            text += " / " + box->GetMessage() + " " + box->GetExtendedMessage();
        ADD_FAILURE() << "a modal dialog was still open after " << limit.count() << " ms, closed now: \""
                      << text.utf8_string() << "\"";
        // A native box runs its own loop, which only its response ends.
        if (GtkWidget* w = static_cast<GtkWidget*>(top.dialog->GetHandle()); w && GTK_IS_DIALOG(w))
            gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_CANCEL);
        else if (top.dialog->IsModal())
            top.dialog->EndModal(wxID_CANCEL);
        else  // a picker, modal in a loop of its own, ends on its close
            top.dialog->Close();
    }

    std::vector<Open> m_open;  // innermost last
    wxTimer m_timer;
};

ModalWatch* g_pWatch = nullptr;

}  // namespace

ModalLimit::ModalLimit(std::chrono::milliseconds limit) {
    if (!g_pWatch) g_pWatch = new ModalWatch;
    m_previous = g_pWatch->limit;
    g_pWatch->limit = limit;
}

ModalLimit::~ModalLimit() {
    g_pWatch->limit = m_previous;
    if (m_previous.count() == 0) {
        delete g_pWatch;
        g_pWatch = nullptr;
    }
}

}  // namespace qubotest
