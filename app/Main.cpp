#include <wx/app.h>

#include "app/QuboApp.h"

wxIMPLEMENT_APP_NO_MAIN(CQubo_ZodozozUvoApp);

int main(int argc, char** argv) {
    const int rc = wxEntry(argc, argv);
    // A start that ended before the event loop tells its own code (a second
    // instance 0, a window that could not be made 1).
    return g_nAppExitCode >= 0 ? g_nAppExitCode : rc;
}
