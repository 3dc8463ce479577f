/*
 * Hands the application object to wxWidgets and starts the toolkit, once DISPLAY or
 * WAYLAND_DISPLAY is found to be set and not empty.
 */
#include "tests/support/GuiTestStart.h"

#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>

bool StartWxForTests(wxApp* app, char* argv0) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland)) {
        // wxWidgets has not been given app yet, so this early return has to free it.
        delete app;
        std::fprintf(stderr, "no display (DISPLAY is not set): run the GUI tests under xvfb-run\n");
        return false;
    }
    wxApp::SetInstance(app);
    // The suites' own options are not the toolkit's business.
    int argc = 1;
    char* argv[] = {argv0, nullptr};
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "cannot open the display \"%s\": run the GUI tests under xvfb-run\n", x11 ? x11 : wayland);
        return false;
    }
    return true;
}
