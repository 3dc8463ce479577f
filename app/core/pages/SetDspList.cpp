/*
 * Sets up the overview page, which passes 0 for its unsent flag.
 */
#include "pages/SetDspList.h"

CSetDspList::CSetDspList() : CSettingsPageModel(GridPage(PAGE_DSPLIST, IDS_CAPTION_DSPLIST, 0, 0, PageLeaveRule::Framework)) {}
