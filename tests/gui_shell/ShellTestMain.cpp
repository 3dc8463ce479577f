// The GUI tests' main: a private network namespace with only loopback up
// (the program searches the LAN once its LAN pages exist), then wxWidgets
// with the application object, then the tests in an active event loop.

#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <cstdio>
#include <cstring>

#include "app/QuboApp.h"
#include "tests/support/GuiTestStart.h"
#include "tests/support/PrivateNetwork.h"

// Leaks inside the toolkit's own libraries, not ours (sanitizer builds).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libgtk-3\nleak:libgdk-3\nleak:libglib-2.0\nleak:libgobject-2.0\nleak:libgio-2.0\n"
           "leak:libfontconfig\nleak:libpango\nleak:libdbus-1\nleak:libatk\nleak:libcairo\n"
           "leak:libharfbuzz\nleak:libX11\n";
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Before any thread exists: the namespace is the process's.
    if (!EnterPrivateNetwork()) {
        std::fprintf(stderr, "cannot enter a private network namespace (needs root or user namespaces)\n");
        return 1;
    }
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    if (!StartWxForTests(new CQubo_ZodozozUvoApp, argv[0])) return 1;
    wxTheApp->SetExitOnFrameDelete(false);
    int rc = 0;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        rc = RUN_ALL_TESTS();
    }
    wxEntryCleanup();
    return rc;
}
