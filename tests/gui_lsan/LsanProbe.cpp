// Run on its own by ctest, which reads LeakSanitizer's report at exit: the
// suppressions built into every GUI suite hide the toolkit's caches of a
// window shown with text, yet still report a leak of ours whose allocation
// stack passes through GLib's main loop.

#include <glib.h>
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <chrono>

#include "tests/support/GuiTestSupport.h"

namespace {

// The size ctest looks for in the leak summary (CMakeLists.txt).
constexpr int kLeakBytes = 4243;

char* volatile g_lastLeak = nullptr;

gboolean LeakFromIdle(gpointer ran) {
    g_lastLeak = new char[kLeakBytes];
    g_lastLeak = nullptr;
    *static_cast<bool*>(ran) = true;
    return G_SOURCE_REMOVE;
}

TEST(LsanProbe, ToolkitCachesAndOneLeakOfOurs) {
    // Fonts, the theme and input methods loaded as any page loads them.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "probe");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(frame, wxID_ANY, "設定 abc"));
    auto* text = new wxTextCtrl(frame, wxID_ANY, "値 123");
    sizer->Add(text);
    frame->SetSizerAndFit(sizer);
    frame->Show();
    text->SetFocus();
    qubotest::Pump(std::chrono::milliseconds(300));

    bool ran = false;
    g_idle_add(LeakFromIdle, &ran);
    for (int i = 0; i < 1000 && !ran; ++i) g_main_context_iteration(nullptr, TRUE);
    EXPECT_TRUE(ran);

    frame->Destroy();
    qubotest::Pump();
}

}  // namespace
