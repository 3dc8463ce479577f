#pragma once
// The network page's window: the grid, with the security mode as a list of
// mode texts whose value is the chosen text itself.

#include "pages/SettingsPageWnd.h"

class CSetNetworkWnd : public CSettingsPageWnd {
public:
    CSetNetworkWnd(wxWindow* parent, CSettingsPageModel& model);

    void OnGridBuilt() override;

private:
    void SetUpSecurityItem();
};
