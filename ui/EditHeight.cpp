/*
 * Sets an edit's minimum height to its best height, keeping its minimum width.
 */
#include "ui/EditHeight.h"

#include <wx/textctrl.h>

void PinEditHeight(wxTextCtrl* edit) { edit->SetMinSize(wxSize(edit->GetMinSize().x, edit->GetBestSize().y)); }
