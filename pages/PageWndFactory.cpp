/*
 * Picks the window for a settings page by the model's page code, so that callers need not know
 * which pages have a window class of their own.
 */
#include "pages/PageWndFactory.h"

#include "core/comm/ViewComm.h"

CSettingsPageWnd* CreateSettingsPageWnd(wxWindow* parent, CSettingsPageModel& model) {
    switch (model.PageCode()) {
    case PAGE_DEVICE: return CreateSetGeneralWnd(parent, model);
    case PAGE_NETWORK: return CreateSetNetworkWnd(parent, model);
    case PAGE_BROWSER: return CreateSetBrowserWnd(parent, model);
    case PAGE_CURRENT: return CreateSetCurrentWnd(parent, model);
    case PAGE_ALARM: return CreateSetAlarmWnd(parent, model);
    case PAGE_SENDRECDATA: return CreateSetSendRecDataWnd(parent, model);
    case PAGE_RECORDING: return CreateSetRecordingWnd(parent, model);
    case PAGE_CLOCK: return CreateSetCurTimeWnd(parent, model);
    case PAGE_TEST: return CreateSetTestWnd(parent, model);
    case PAGE_DSPLIST: return CreateSetDspListWnd(parent, model);
    // A page code without a case still gets a window, the plain grid one.
    default: return new CSettingsPageWnd(parent, model);
    }
}
