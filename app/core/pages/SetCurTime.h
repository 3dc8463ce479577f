#pragma once
// The clock and time-zone page.

#include "pages/PageCaptions.h"
#include "pages/SettingsPage.h"

class CSetCurTime : public CSettingsPageModel {
public:
    CSetCurTime();
};
