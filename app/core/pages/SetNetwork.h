#pragma once
// The network page (wired and wireless LAN).

#include "pages/PageCaptions.h"
#include "pages/SettingsPage.h"

class CSetNetwork : public CSettingsPageModel {
public:
    CSetNetwork();
};
