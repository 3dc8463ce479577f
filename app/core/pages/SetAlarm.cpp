/*
 * Sets up the alarm page to check and store when left.
 */
#include "pages/SetAlarm.h"

CSetAlarm::CSetAlarm() : CSettingsPageModel(GridPage(PAGE_ALARM, IDS_CAPTION_ALARM, 6574100, UNSENT_ALARM, PageLeaveRule::CheckAndStore)) {}
