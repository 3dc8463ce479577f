/*
 * Keeps wxWidgets events flowing while a test waits, and finds controls and moves the mouse for
 * it. DragMouse waits through Pump, Pump through PumpUntil, and that calls PumpOnce in a loop, so
 * handlers may run during each of these calls. wxTheApp must exist by then.
 */
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <thread>

#include "tests/support/GuiTestSupport.h"

namespace qubotest {

void PumpOnce() {
    wxTheApp->ProcessPendingEvents();
    // YieldFor, unlike wxYield, may run inside a yield (a timer's step that pumps).
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        loop->YieldFor(wxEVT_CATEGORY_ALL);
    else
        wxYield();
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // done() is asked before the clock, so a condition met during the last step still counts, even
    // past the limit.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        PumpOnce();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void Pump(std::chrono::milliseconds span) {
    PumpUntil([] { return false; }, span);
}

wxWindow* ListHeader(wxWindow* list) {
    wxWindow* header = nullptr;
    // Several children may start at the top; the lowest in height is taken as the header.
    for (wxWindow* child : list->GetChildren())
        if (child->GetPosition().y == 0 && (!header || child->GetSize().y < header->GetSize().y)) header = child;
    return header;
}

wxWindow* FirstFocusable(wxWindow* w) {
    for (wxWindow* child : w->GetChildren()) {
        if (!child->IsShownOnScreen() || !child->IsEnabled()) continue;
        if (child->AcceptsFocus() && child->GetChildren().empty()) return child;
        if (wxWindow* inner = FirstFocusable(child)) return inner;
    }
    return nullptr;
}

void DragMouse(wxWindow* window, const wxPoint& from, const wxPoint& to) {
    using namespace std::chrono_literals;
    wxUIActionSimulator sim;
    sim.MouseMove(window->ClientToScreen(from));
    Pump(100ms);
    sim.MouseDown();
    Pump(100ms);
    for (int step = 1; step <= 4; ++step) {
        // Multiplying before dividing makes the fourth step land exactly on to: for 10 px, 10 * 4
        // / 4 is 10, while 10 / 4 * 4 would give 8.
        sim.MouseMove(window->ClientToScreen(from + (to - from) * step / 4));
        Pump(60ms);
    }
    sim.MouseUp();
    Pump(300ms);
}

wxPoint WidgetCentre(GtkWidget* widget) {
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    int x = 0, y = 0;
    // The widget must be realized, as it has no GdkWindow before that.
    gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
    return {x + a.x + a.width / 2, y + a.y + a.height / 2};
}

}  // namespace qubotest
