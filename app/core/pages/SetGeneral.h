/*
 * Declares the device page, whose behaviour comes from the shared page model.
 */
#pragma once
// The device page.

#include "pages/PageCaptions.h"
#include "pages/SettingsPage.h"

class CSetGeneral : public CSettingsPageModel {
public:
    CSetGeneral();
};
