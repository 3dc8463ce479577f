#pragma once
// The recording and channel-adjustment page.

#include "pages/PageCaptions.h"
#include "pages/SettingsPage.h"

class CSetRecording : public CSettingsPageModel {
public:
    CSetRecording();
};
