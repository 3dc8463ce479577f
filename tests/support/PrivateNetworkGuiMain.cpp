// main() of the GUI suites that build LAN pages: no traffic leaves the test's
// own network namespace, which has only loopback up.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/GuiTestStart.h"
#include "tests/support/PrivateNetwork.h"

namespace {

class GuiTestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

}  // namespace

// The desktop libraries keep caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libdbus\nleak:libglib\nleak:libgobject\nleak:libgtk\nleak:libgdk\n"
           "leak:libpango\nleak:libcairo\nleak:libharfbuzz\nleak:libatk\nleak:libgio\n";
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    if (!EnterPrivateNetwork()) {
        std::fprintf(stderr, "cannot enter a private network namespace; the LAN pages must not run here\n");
        return 3;
    }
    setenv("TZ", "Asia/Tokyo", 1);
    if (!StartWxForTests(new GuiTestApp, argv[0]) || !wxTheApp->CallOnInit()) return 2;
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
