/*
 * Fills PageTraits directly, with no unsent flag and both closing flags false.
 */
#include "pages/SetRecording.h"

CSetRecording::CSetRecording() : CSettingsPageModel(PageTraits{PAGE_RECORDING, IDS_CAPTION_RECORDING, 1351700, 0, PageLeaveRule::Framework, false, false}) {}
