/*
 * Sets up the device page, left under the grid rule.
 */
#include "pages/SetGeneral.h"

CSetGeneral::CSetGeneral() : CSettingsPageModel(GridPage(PAGE_DEVICE, IDS_CAPTION_GENERAL, 1331220, UNSENT_DEVICE, PageLeaveRule::Grid)) {}
