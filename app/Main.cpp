#include <wx/app.h>

#include "app/QuboApp.h"
#include "core/trace/Trace.h"
#include "ui/WxAssert.h"
#include "ui/WxText.h"

wxIMPLEMENT_APP_NO_MAIN(CQubo_ZodozozUvoApp);

int main(int argc, char** argv) {
    // Traced whole: a record holds only part of the line.
    ReportWxAssertions([](const wxString& line) {
        const std::u16string text = ToU16String(line);
        for (std::size_t at = 0; at < text.size(); at += TRACE_TEXT_USED)
            SendTraceLine(std::u16string_view(text).substr(at, TRACE_TEXT_USED));
    });
    const int rc = wxEntry(argc, argv);
    // A start that ended before the event loop tells its own code (a second
    // instance 0, a window that could not be made 1).
    return g_nAppExitCode >= 0 ? g_nAppExitCode : rc;
}
