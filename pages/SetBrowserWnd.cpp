#include "pages/PageWndFactory.h"

// The plain grid window until the page has controls of its own.
CSettingsPageWnd* CreateSetBrowserWnd(wxWindow* parent, CSettingsPageModel& model) {
    return new CSettingsPageWnd(parent, model);
}
