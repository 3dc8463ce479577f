/*
 * Sets up the recorded-data page, checked and stored when left.
 */
#include "pages/SetSendRecData.h"

CSetSendRecData::CSetSendRecData() : CSettingsPageModel(GridPage(PAGE_SENDRECDATA, IDS_CAPTION_SENDRECDATA, 7884820, UNSENT_SENDRECDATA, PageLeaveRule::CheckAndStore)) {}
