// The LAN dialogs' GUI tests: a private network namespace with only loopback
// up (the search dialog broadcasts), then wxWidgets, then the tests in an
// active event loop.

#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/GuiTestStart.h"
#include "tests/support/PrivateNetwork.h"

// The namespace the process started in; the tests check that they left it.
struct stat g_hostNetNs {};

namespace {

class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Before any thread exists: the namespace is the whole process's.
    if (::stat("/proc/self/ns/net", &g_hostNetNs) != 0 || !EnterPrivateNetwork()) {
        std::fprintf(stderr, "cannot enter a private network namespace (needs root or user namespaces)\n");
        return 1;
    }
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    if (!StartWxForTests(new TestApp, argv[0])) return 1;
    wxTheApp->CallOnInit();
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
