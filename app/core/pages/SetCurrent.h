#pragma once
// The current-value sending page.

#include "pages/PageCaptions.h"
#include "pages/SettingsPage.h"

class CSetCurrent : public CSettingsPageModel {
public:
    CSetCurrent();
};
