#pragma once
// The recorded-data sending page.

#include "pages/PageCaptions.h"
#include "pages/SettingsPage.h"

class CSetSendRecData : public CSettingsPageModel {
public:
    CSetSendRecData();
};
