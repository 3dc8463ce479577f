#pragma once
// The Web Viewer page.

#include "pages/PageCaptions.h"
#include "pages/SettingsPage.h"

class CSetBrowser : public CSettingsPageModel {
public:
    CSetBrowser();
};
