// The event-log window tests' main: wxWidgets with a plain application
// object, then the tests inside an active event loop. The devices are
// in-process simulators on pseudo-terminals and loopback TCP only.

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/GuiTestStart.h"

// Leaks inside the toolkit's own libraries, not ours. Built in, because a
// discovered test's ENVIRONMENT holds one value only.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libgtk-3\nleak:libgdk-3\nleak:libglib-2.0\nleak:libgobject-2.0\nleak:libgio-2.0\n"
           "leak:libfontconfig\nleak:libpango\nleak:libdbus-1\nleak:libatk\nleak:libcairo\n"
           "leak:libharfbuzz\nleak:libX11\n";
}

namespace {

class EventLogTestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    // The log's times are shown without a zone; a fixed zone proves it.
    setenv("TZ", "Asia/Tokyo", 1);
    if (!StartWxForTests(new EventLogTestApp, argv[0]) || !wxTheApp->CallOnInit()) return 1;
    wxTheApp->SetExitOnFrameDelete(false);
    int rc = 0;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        rc = RUN_ALL_TESTS();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
