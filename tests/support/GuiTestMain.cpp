// main() of every GUI suite: the network namespace if the suite wants it,
// then wxWidgets with the suite's application object, then the tests inside
// an active event loop. Without a display it says so and fails. A wxWidgets
// assertion fails the test that runs (the run, outside a test) instead of
// showing wx's dialog; so does a critical warning of GTK or GLib, which is
// still printed as the toolkit prints it.

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/GuiTestSupport.h"
#include "tests/support/LsanSuppressions.h"
#include "tests/support/PrivateNetwork.h"

namespace {

// The namespace the process started in; zero while it has not left it.
struct stat g_startNetNs {};

// An assertion or a critical while no test ran (start-up, clean-up): the run fails.
std::atomic<bool> g_assertOutsideTests{false};

void FailOnWxAssertion(const wxString& file, int line, const wxString& func, const wxString& cond,
                       const wxString& msg) {
    const std::string where = file.utf8_string();
    const std::string text = "wxWidgets assertion in " + func.utf8_string() + ": " + cond.utf8_string() + ": " +
                             msg.utf8_string();
    if (::testing::UnitTest::GetInstance()->current_test_info()) {
        ADD_FAILURE_AT(where.c_str(), line) << text;
    } else {
        std::fprintf(stderr, "%s:%d: %s\n", where.c_str(), line, text.c_str());
        g_assertOutsideTests = true;
    }
}

// The toolkit's criticals (a failed g_return_if_fail, a widget laid out
// smaller than it can be) are faults of the calling code, and so is its
// warning about a widget given less height than its frame and padding take.
// Every log record that no domain handler took comes here, from any thread.
GLogWriterOutput FailOnCritical(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
    std::string domain, message;
    if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING))
        for (gsize i = 0; i < count; ++i) {
            const GLogField& f = fields[i];
            if (!f.value) continue;
            const char* v = static_cast<const char*>(f.value);
            std::string text = f.length < 0 ? std::string(v) : std::string(v, static_cast<size_t>(f.length));
            if (std::strcmp(f.key, "GLIB_DOMAIN") == 0) domain = std::move(text);
            if (std::strcmp(f.key, "MESSAGE") == 0) message = std::move(text);
        }
    const bool squeezed = (level & G_LOG_LEVEL_WARNING) && message.find("Negative content height") != std::string::npos;
    if ((level & G_LOG_LEVEL_CRITICAL) || squeezed) {
        const std::string text =
            (domain.empty() ? std::string("GLib") : domain) + (squeezed ? "-WARNING: " : "-CRITICAL: ") + message;
        if (::testing::UnitTest::GetInstance()->current_test_info()) {
            ADD_FAILURE() << text;
        } else {
            std::fprintf(stderr, "%s (outside any test)\n", text.c_str());
            g_assertOutsideTests = true;
        }
    }
    return g_log_writer_default(level, fields, count, nullptr);
}

class PlainTestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

bool HasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// Takes ownership of app. The suites' own options are not the toolkit's business.
bool StartWx(wxApp* app, char* argv0) {
    wxApp::SetInstance(app);
    int argc = 1;
    char* argv[] = {argv0, nullptr};
    if (!wxEntryStart(argc, argv)) {
        const char* x11 = std::getenv("DISPLAY");
        std::fprintf(stderr, "cannot open the display \"%s\": run the GUI tests under xvfb-run\n",
                     x11 && *x11 ? x11 : std::getenv("WAYLAND_DISPLAY"));
        return false;
    }
    return true;
}

}  // namespace

namespace qubotest {

__attribute__((weak)) void GuiTestMainOptions(GuiTestOptions&) {}

bool InPrivateNetwork() {
    struct stat self {};
    return g_startNetNs.st_ino != 0 && ::stat("/proc/thread-self/ns/net", &self) == 0 &&
           (self.st_ino != g_startNetNs.st_ino || self.st_dev != g_startNetNs.st_dev);
}

}  // namespace qubotest

// Built in rather than named in LSAN_OPTIONS: a discovered test's ENVIRONMENT
// holds one value only, and a suite run by hand gets them too.
extern "C" const char* __lsan_default_suppressions() { return kLsanSuppressions; }

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    if (!HasDisplay()) {
        std::fprintf(stderr, "no display (DISPLAY is not set): run the GUI tests under xvfb-run\n");
        return 2;
    }
    qubotest::GuiTestOptions options;
    qubotest::GuiTestMainOptions(options);
    if (options.privateNetwork) {
        // Before any thread exists: the namespace is the whole process's.
        struct stat start {};
        if (::stat("/proc/self/ns/net", &start) != 0 || !EnterPrivateNetwork()) {
            std::fprintf(stderr, "cannot enter a private network namespace (needs root or user namespaces)\n");
            return 3;
        }
        g_startNetNs = start;
    }
    if (options.timeZone) ::setenv("TZ", options.timeZone, 1);
    // No accessibility bridge: nothing here reads it, and it keeps its bus
    // connection to the end, which LeakSanitizer would report.
    ::setenv("NO_AT_BRIDGE", "1", 1);
    wxSetAssertHandler(FailOnWxAssertion);
    g_log_set_writer_func(FailOnCritical, nullptr, nullptr);
    if (!StartWx(options.makeApp ? options.makeApp() : new PlainTestApp, argv[0])) return 2;
    if (options.callOnInit && !wxTheApp->CallOnInit()) return 2;
    wxTheApp->SetExitOnFrameDelete(false);
    int rc = 0;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        qubotest::ModalLimit modalLimit(options.modalLimit);
        qubotest::TestTimeLimit testLimit(options.testLimit);
        qubotest::OwnerCheck owners;
        rc = RUN_ALL_TESTS();
    }
    if (options.callOnInit) wxTheApp->OnExit();
    wxEntryCleanup();
    return rc != 0 ? rc : g_assertOutsideTests ? 1 : 0;
}
