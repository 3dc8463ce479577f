/*
 * Sets up the current-value page, checked and stored when left.
 */
#include "pages/SetCurrent.h"

CSetCurrent::CSetCurrent() : CSettingsPageModel(GridPage(PAGE_CURRENT, IDS_CAPTION_CURRENT, 5263380, UNSENT_CURRENT, PageLeaveRule::CheckAndStore)) {}
