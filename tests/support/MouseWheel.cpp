#include "tests/support/GuiTestSupport.h"

#include <wx/uiaction.h>
#include <wx/window.h>

// Last: Xlib's macros must not meet the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace qubotest {

bool TurnMouseWheel(wxWindow* window, int notches) {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return false;
    const wxRect r = window->GetScreenRect();
    wxUIActionSimulator().MouseMove(r.x + r.width / 2, r.y + r.height / 2);
    Pump(std::chrono::milliseconds(100));
    // Buttons 4 and 5 are the wheel's turns up and down.
    const unsigned int button = notches < 0 ? 4 : 5;
    for (int i = 0; i < (notches < 0 ? -notches : notches); ++i) {
        XTestFakeButtonEvent(dpy, button, True, CurrentTime);
        XTestFakeButtonEvent(dpy, button, False, CurrentTime);
    }
    XFlush(dpy);
    XCloseDisplay(dpy);
    Pump(std::chrono::milliseconds(200));
    return true;
}

}  // namespace qubotest
