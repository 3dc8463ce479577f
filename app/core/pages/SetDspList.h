#pragma once
// The settings overview page.

#include "pages/PageCaptions.h"
#include "pages/SettingsPage.h"

class CSetDspList : public CSettingsPageModel {
public:
    CSetDspList();
};
