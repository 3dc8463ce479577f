/*
 * Declares a page model that adds only its constructor to the base.
 */
#pragma once
// The alarm page.

#include "pages/PageCaptions.h"
#include "pages/SettingsPage.h"

class CSetAlarm : public CSettingsPageModel {
public:
    CSetAlarm();
};
