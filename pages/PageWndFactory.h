#pragma once
// Makes the window of a settings page: each page's own function, so a page
// with controls beyond the grid brings its own window class.

#include "pages/SettingsPageWnd.h"

CSettingsPageWnd* CreateSettingsPageWnd(wxWindow* parent, CSettingsPageModel& model);

CSettingsPageWnd* CreateSetGeneralWnd(wxWindow* parent, CSettingsPageModel& model);
CSettingsPageWnd* CreateSetNetworkWnd(wxWindow* parent, CSettingsPageModel& model);
CSettingsPageWnd* CreateSetBrowserWnd(wxWindow* parent, CSettingsPageModel& model);
CSettingsPageWnd* CreateSetCurrentWnd(wxWindow* parent, CSettingsPageModel& model);
CSettingsPageWnd* CreateSetAlarmWnd(wxWindow* parent, CSettingsPageModel& model);
CSettingsPageWnd* CreateSetSendRecDataWnd(wxWindow* parent, CSettingsPageModel& model);
CSettingsPageWnd* CreateSetRecordingWnd(wxWindow* parent, CSettingsPageModel& model);
CSettingsPageWnd* CreateSetCurTimeWnd(wxWindow* parent, CSettingsPageModel& model);
CSettingsPageWnd* CreateSetTestWnd(wxWindow* parent, CSettingsPageModel& model);
CSettingsPageWnd* CreateSetDspListWnd(wxWindow* parent, CSettingsPageModel& model);
