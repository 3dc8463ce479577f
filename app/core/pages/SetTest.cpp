/*
 * Fills PageTraits directly; the test page has no unsent flag either.
 */
#include "pages/SetTest.h"

CSetTest::CSetTest() : CSettingsPageModel(PageTraits{PAGE_TEST, IDS_CAPTION_TEST, 1361940, 0, PageLeaveRule::Framework, false, false}) {}
