/*
 * Calls ReportWxAssertions before wxEntry, which creates the CNvLauncherApp and runs it.
 */
#include <wx/log.h>

#include "launcher/NvLauncherApp.h"
#include "ui/WxAssert.h"

wxIMPLEMENT_APP_NO_MAIN(CNvLauncherApp);

int main(int argc, char** argv) {
    wxDISABLE_DEBUG_LOGGING_IN_RELEASE_BUILD();
    ReportWxAssertions();
    return wxEntry(argc, argv);
}
