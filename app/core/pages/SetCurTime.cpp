/*
 * Sets up the clock page, leaving its exit to the framework rule.
 */
#include "pages/SetCurTime.h"

CSetCurTime::CSetCurTime() : CSettingsPageModel(GridPage(PAGE_CLOCK, IDS_CAPTION_CURTIME, 1341460, UNSENT_CLOCK, PageLeaveRule::Framework)) {}
