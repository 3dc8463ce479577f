/*
 * Declares the send-test page, a page model that adds only its constructor.
 */
#pragma once
// The send-test page.

#include "pages/PageCaptions.h"
#include "pages/SettingsPage.h"

class CSetTest : public CSettingsPageModel {
public:
    CSetTest();
};
