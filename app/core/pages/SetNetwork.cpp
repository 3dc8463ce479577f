/*
 * Sets up the network page, left under the grid rule.
 */
#include "pages/SetNetwork.h"

CSetNetwork::CSetNetwork() : CSettingsPageModel(GridPage(PAGE_NETWORK, IDS_CAPTION_NETWORK, 2641940, UNSENT_NETWORK, PageLeaveRule::Grid)) {}
