// The launcher GUI tests' main: wxWidgets with a plain application object,
// then the tests inside an active event loop.

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/GuiTestStart.h"

namespace {
class LauncherTestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    if (!StartWxForTests(new LauncherTestApp, argv[0])) return 1;
    wxTheApp->SetExitOnFrameDelete(false);
    wxInitAllImageHandlers();
    int rc = 0;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        rc = RUN_ALL_TESTS();
    }
    wxEntryCleanup();
    return rc;
}
