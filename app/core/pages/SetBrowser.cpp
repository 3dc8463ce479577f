/*
 * Sets up the Web Viewer page, left under the grid rule.
 */
#include "pages/SetBrowser.h"

CSetBrowser::CSetBrowser() : CSettingsPageModel(GridPage(PAGE_BROWSER, IDS_CAPTION_BROWSER, 3952660, UNSENT_BROWSER, PageLeaveRule::Grid)) {}
